// The export side of the clip editor's model: the narration export and
// cancelling an export under way.
#include "clipeditor/ClipEditorModel.h"

#include "media/NarrationExportJob.h"

#include <QFileInfo>

#include <algorithm>

void ClipEditorModel::exportNarrationAudio(const QString &path)
{
    // One narration export at a time: m_narrationExport is set below and stays set until the job
    // reports that it finished.
    if (m_captions->isBusy() || m_narrationExport) return;
    setExporting(true, 0.05);
    auto *job = new NarrationExportJob(m_session.sourceURL, path, m_session.project, this);
    m_narrationExport = job;
    connect(job, &NarrationExportJob::progressed, this, [this](double value) {
        // The larger value wins, so the bar never runs backwards: a report of 0.02 after the
        // opening 0.05 still shows 0.05.
        if (m_isExporting) setExporting(true, std::max(value, m_exportProgress));
    });
    connect(job, &NarrationExportJob::finished, this, [this, job](bool succeeded) {
        // Deferred deletion, since the job is still emitting this signal and its destination and
        // error are read below.
        job->deleteLater();
        m_narrationExport = nullptr;
        m_isExporting = false;
        setStatusMessage(succeeded ? QStringLiteral("Exported ") + QFileInfo(job->destination()).fileName()
                                   : narrationExportFailureText(job->error().value_or(
                                         ClipAudioExporter::ExportError::exportFailed)));
    });
    job->start();
}

void ClipEditorModel::cancelExport()
{
    if (!m_isExporting) return;
    // Without a narration job the running export belongs to someone else, who is asked by signal.
    if (m_narrationExport) m_narrationExport->cancel();
    else emit exportCancelRequested();
}
