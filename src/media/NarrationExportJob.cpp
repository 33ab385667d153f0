/*
 * Runs the audio export through runExport with its own copies of the paths and the project, then
 * emits finished().
 */
#include "media/NarrationExportJob.h"

NarrationExportJob::NarrationExportJob(QString source, QString destination, ClipProject project, QObject *parent)
    : ClipExportThread(parent), m_source(std::move(source)), m_destination(std::move(destination)),
      m_project(std::move(project))
{
}

void NarrationExportJob::start()
{
    // The lambda captures copies, not `this`, so the worker reads none of the job's members while
    // it exports.
    runExport<ClipAudioExporter::ExportError>(
        [source = m_source, destination = m_destination, project = m_project](const Progress &progress,
                                                                               const std::atomic<bool> &cancel) {
            return ClipAudioExporter::exportM4A(source, destination, project, progress, &cancel);
        },
        m_error, [this](bool succeeded) { emit finished(succeeded); });
}
