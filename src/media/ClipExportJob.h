#pragma once
#include "media/ClipExporter.h"

#include <QObject>
#include <QPointer>
#include <atomic>
#include <memory>
#include <optional>

class QThread;

// Runs one export (movie or GIF, by the request's format) on its own worker
// thread and reports back on the thread that owns the job: the clip editor's
// Save as starts one and shows its progress.
class ClipExportJob : public QObject {
    Q_OBJECT
public:
    explicit ClipExportJob(ClipExportRequest request, QObject *parent = nullptr);
    // A job that goes while its export runs (the editor closing as the
    // application quits) cancels it and waits only for the frame in hand.
    ~ClipExportJob() override;

    void start();
    // Stops the export before its next frame; it then finishes with
    // RecordingError::cancelled and leaves no file behind.
    void cancel();
    bool isRunning() const { return m_thread != nullptr; }
    // Set once finished(false) has been emitted.
    const std::optional<AnyCaptureError> &error() const { return m_error; }
    const ClipExportRequest &request() const { return m_request; }

signals:
    void progressed(double value);
    void finished(bool succeeded);

private:
    ClipExportRequest m_request;
    QThread *m_thread = nullptr;
    std::shared_ptr<std::atomic<bool>> m_cancel = std::make_shared<std::atomic<bool>>(false);
    std::optional<AnyCaptureError> m_error;
};
