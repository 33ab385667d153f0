#pragma once
#include "media/ClipExportThread.h"
#include "media/ClipExporter.h"

#include <optional>

// Runs one export (movie or GIF, by the request's format) on its own worker
// thread and reports back on the thread that owns the job: the clip editor's
// Save as starts one and shows its progress. A job that goes while its
// export runs cancels it.
class ClipExportJob : public ClipExportThread {
    Q_OBJECT
public:
    explicit ClipExportJob(ClipExportRequest request, QObject *parent = nullptr);

    // cancel() stops the export before its next frame; it then finishes with
    // RecordingError::cancelled and leaves no file behind.
    void start();
    // Set once finished(false) has been emitted.
    const std::optional<AnyCaptureError> &error() const { return m_error; }
    const ClipExportRequest &request() const { return m_request; }

signals:
    void finished(bool succeeded);

private:
    ClipExportRequest m_request;
    std::optional<AnyCaptureError> m_error;
};
