/*
 * Hands a copy of the request to runExport, whose worker picks the GIF or the video export, and
 * emits finished() once m_error holds the outcome.
 */
#include "media/ClipExportJob.h"

ClipExportJob::ClipExportJob(ClipExportRequest request, QObject *parent)
    : ClipExportThread(parent), m_request(std::move(request))
{
}

void ClipExportJob::start()
{
    runExport<AnyCaptureError>(
        [request = m_request](const Progress &progress, const std::atomic<bool> &cancel) {
            // exportGIF takes no progress callback, so a GIF job never emits progressed().
            return request.format == ClipExportFormat::gif ? ClipExporter::exportGIF(request, &cancel)
                                                           : ClipExporter::exportVideo(request, progress, &cancel);
        },
        m_error, [this](bool succeeded) { emit finished(succeeded); });
}
