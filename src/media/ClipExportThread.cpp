/*
 * Runs one piece of work at a time on a worker thread and posts its progress and its end back as
 * queued calls. m_thread doubles as the running mark: run() sets it and the queued end step clears
 * it, so a second run is refused until that step has been handled.
 */
#include "media/ClipExportThread.h"

#include <QPointer>
#include <QThread>

ClipExportThread::ClipExportThread(QObject *parent) : QObject(parent) {}

ClipExportThread::~ClipExportThread()
{
    if (m_thread) {
        cancel();
        m_thread->wait();
        delete m_thread;
    }
}

bool ClipExportThread::run(Work work, std::function<void()> done)
{
    if (m_thread) return false;
    m_cancel->store(false);
    QPointer<ClipExportThread> self(this);
    const auto cancel = m_cancel;
    m_thread = QThread::create([self, cancel, work = std::move(work), done = std::move(done)] {
        const Progress progress = [self](double value) {
            QMetaObject::invokeMethod(
                self.data(), [self, value] { if (self) emit self->progressed(value); }, Qt::QueuedConnection);
        };
        work(progress, *cancel);
        QMetaObject::invokeMethod(
            self.data(),
            [self, done] {
                if (!self) return;
                if (self->m_thread) {
                    // The end step is posted from inside the worker, which may still be returning;
                    // a QThread must have finished before it is deleted. Clearing m_thread before
                    // done() lets done() start the next run.
                    self->m_thread->wait();
                    delete self->m_thread;
                    self->m_thread = nullptr;
                }
                done();
            },
            Qt::QueuedConnection);
    });
    m_thread->start();
    return true;
}

void ClipExportThread::cancel() { m_cancel->store(true); }
