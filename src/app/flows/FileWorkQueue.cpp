#include "app/flows/FileWorkQueue.h"

#include "platform/OffGuiThread.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

FileWorkQueue::FileWorkQueue(QObject *parent) : QObject(parent)
{
    // One at a time: a pass never sees the files of another half-moved.
    m_worker.setMaxThreadCount(1);
}

FileWorkQueue::~FileWorkQueue()
{
    // The files' moves finish; there is no state left to apply them to.
    m_worker.waitForDone();
}

void FileWorkQueue::push(std::function<void()> work, std::function<void()> apply)
{
    auto job = std::make_shared<Job>();
    job->apply = std::move(apply);
    job->future = QtConcurrent::run(&m_worker, std::move(work));
    offgui::trackFileWork(job->future);
    m_jobs.push_back(job);
    auto *watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher] {
        watcher->deleteLater();
        applyFinished();
    });
    watcher->setFuture(job->future);
}

void FileWorkQueue::applyFinished()
{
    // Pieces finish in order; each applies once, the earlier ones first.
    while (!m_jobs.empty() && m_jobs.front()->future.isFinished()) {
        const auto job = m_jobs.front();
        m_jobs.pop_front();
        job->apply();
    }
}

void FileWorkQueue::drain()
{
    while (!m_jobs.empty()) {
        const auto job = m_jobs.front();
        m_jobs.pop_front();
        job->future.waitForFinished();
        job->apply();
    }
}
