#include "media/ClipExportJob.h"

#include <QThread>

ClipExportJob::ClipExportJob(ClipExportRequest request, QObject *parent) : QObject(parent), m_request(std::move(request)) {}

ClipExportJob::~ClipExportJob()
{
    if (m_thread) {
        cancel();
        m_thread->wait();
        delete m_thread;
    }
}

void ClipExportJob::start()
{
    if (m_thread) return;
    m_error.reset();
    m_cancel->store(false);
    QPointer<ClipExportJob> self(this);
    const ClipExportRequest request = m_request;
    const auto cancel = m_cancel;
    m_thread = QThread::create([self, request, cancel] {
        const ClipExportProgress progress = [self](double value) {
            QMetaObject::invokeMethod(
                self.data(), [self, value] { if (self) emit self->progressed(value); }, Qt::QueuedConnection);
        };
        const auto result = request.format == ClipExportFormat::gif ? ClipExporter::exportGIF(request, cancel.get())
                                                                   : ClipExporter::exportVideo(request, progress, cancel.get());
        std::optional<AnyCaptureError> error;
        if (!result) error = result.error();
        QMetaObject::invokeMethod(
            self.data(),
            [self, error] {
                if (!self) return;
                if (self->m_thread) {
                    self->m_thread->wait();
                    delete self->m_thread;
                    self->m_thread = nullptr;
                }
                self->m_error = error;
                emit self->finished(!error.has_value());
            },
            Qt::QueuedConnection);
    });
    m_thread->start();
}

void ClipExportJob::cancel() { m_cancel->store(true); }
