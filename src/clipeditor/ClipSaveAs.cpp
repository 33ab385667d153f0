/*
 * Exports the edited clip into the recordings folder, one save at a time, and reports the outcome.
 * start() checks the project, chooses a file name and gives a ClipExportJob a request filled from
 * the model. done() then examines the file, passes on a history item and sets the status text.
 * m_job is non-null from start() to done() and marks a save under way, while m_format and
 * m_destination carry its details between the two.
 */
#include "clipeditor/ClipSaveAs.h"

#include "capture/CaptureFolders.h"
#include "shared/FilenameTemplate.h"
#include "capture/FreedMemory.h"
#include "clipeditor/ClipEditorModel.h"
#include "media/ClipExportJob.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// A file this small holds no playable picture: the export made nothing.
constexpr qint64 kSmallestWritten = 1000;
}  // namespace

ClipSaveAs::ClipSaveAs(ClipEditorModel &model, Target target, QObject *parent)
    : QObject(parent), m_model(model), m_target(std::move(target))
{
    // Cancelling only asks the job to stop; the clearing up is left to done(), which runs when the
    // job reports its end.
    connect(&model, &ClipEditorModel::exportCancelRequested, this, [this] {
        if (m_job) m_job->cancel();
    });
}

// The more specific causes are tested first; any other error, or none at all, gets the general
// text.
QString ClipSaveAs::failureText(const std::optional<AnyCaptureError> &error, ClipExportFormat format)
{
    const QString label = menuLabel(format);
    if (const auto why = error ? ClipExporter::mediaUnavailableText(*error) : std::nullopt) return *why;
    if (error && isDiskFullError(*error))
        return diskFullText(QStringLiteral("couldn’t save as ") + label + QStringLiteral(". Free some space, then try again."));
    if (error && std::holds_alternative<RecordingError>(*error) && std::get<RecordingError>(*error) == RecordingError::cancelled)
        return QStringLiteral("Save as ") + label + QStringLiteral(" cancelled");
    return QStringLiteral("Couldn’t save as ") + label;
}

QString ClipSaveAs::destinationFor(const QString &sourcePath, ClipExportFormat format, const QString &folder,
                                   const QDateTime &moment)
{
    const QString pattern = editedClipFileTemplate(sourcePath, format);
    // Expansion comes before sanitizing, so characters brought in by the filled-in values are
    // covered too.
    const QString name = FilenameTemplate::sanitizedFileName(FilenameTemplate::expand(pattern, moment, std::nullopt));
    return uniqueFileURL(QDir(folder).filePath(name));
}

void ClipSaveAs::start(ClipExportFormat format)
{
    if (m_job || m_model.isExporting()) return;
    if (const auto message = m_model.project().exportValidationMessage()) {
        m_model.setStatusMessage(*message);
        return;
    }
    m_model.flushPersist();
    m_model.setExporting(true, 0);
    m_format = format;
    const QDateTime moment = m_target.now();
    // A folder that can't be made shows up as a failed export below.
    (void)ensureDirectory(m_target.recordingsFolder);
    m_destination = destinationFor(m_model.session().sourceURL, format, m_target.recordingsFolder, moment);

    ClipExportRequest request;
    request.source = m_model.session().sourceURL;
    request.destination = m_destination;
    request.project = m_model.project();
    request.format = format;
    request.pipEdit = m_model.session().pipEdit;
    request.subtitles = m_model.session().subtitles.value_or(SubtitleProject{});
    request.burnInSubtitles = m_model.captions().burnIn();
    auto *job = new ClipExportJob(std::move(request), this);
    m_job = job;
    // A GIF export passes on no progress: it stays at 0 here, and done() reports 1.0 when the job
    // succeeds.
    if (format != ClipExportFormat::gif)
        connect(job, &ClipExportJob::progressed, this, [this](double p) { m_model.setExporting(true, p); });
    // Connected before start(), so even a job that ends at once is heard.
    connect(job, &ClipExportJob::finished, this, &ClipSaveAs::done);
    job->start();
}

void ClipSaveAs::done(bool succeeded)
{
    const QString label = menuLabel(m_format);
    // Has to be read before m_job is let go below.
    const std::optional<AnyCaptureError> error = m_job ? m_job->error() : std::nullopt;
    // This slot runs from the job's own signal, so the job is deleted later and not on the spot.
    if (m_job) m_job->deleteLater();
    m_job = nullptr;
    // The export's decoders, encoder and pictures are gone once the job is.
    freedmemory::releaseSoon();
    const double progress = m_model.exportProgress();
    if (!succeeded) {
        // The export writes beside the destination and only moves its file
        // there on success, and discards it on failure: whatever stands at
        // the destination now is not this save's, and stays.
        m_model.setExporting(false, progress);
        m_model.setStatusMessage(failureText(error, m_format));
        emit finished(false);
        return;
    }
    const QFileInfo written(m_destination);
    // A job can report success and still leave no file or one of 1000 bytes or less; that counts
    // as a failed save.
    if (!written.isFile() || written.size() <= kSmallestWritten) {
        QFile::remove(m_destination);
        m_model.setExporting(false, m_format == ClipExportFormat::gif ? 1.0 : progress);
        m_model.setStatusMessage(QStringLiteral("Couldn’t save as ") + label + QStringLiteral(" — export was empty"));
        emit finished(false);
        return;
    }
    HistoryItem item;
    item.id = QUuid::createUuid();
    item.kind = CaptureKind::recording;
    item.createdAt = QDateTime::currentDateTimeUtc();
    item.fileName = written.fileName();
    item.fileURL = written.absoluteFilePath();
    // The length after trims and cuts, not that of the source.
    item.durationSeconds = m_model.project().keptDuration();
    item.sourceFileName = QFileInfo(m_model.session().sourceURL).fileName();
    if (m_target.addHistoryItem) m_target.addHistoryItem(item);
    m_model.setExporting(false, m_format == ClipExportFormat::gif ? 1.0 : progress);
    m_model.setStatusMessage(QStringLiteral("Saved ") + written.fileName());
    // Sent last: m_job is null and exporting is off by now, so a listener may start another save.
    emit finished(true);
}
