#include "app/flows/RecordingRecovery.h"

#include "app/coordinator/FlowContext.h"
#include "app/flows/HistoryFlows.h"
#include "app/flows/RecordingFlowSupport.h"
#include "history/HistoryItem.h"
#include "shared/FileOps.h"
#include "platform/Log.h"
#include "recording/Mp4Boxes.h"
#include "recording/Mp4Writer.h"
#include "recording/RecordingJournal.h"
#include "recording/RecordingMediaAccess.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <vector>

namespace {

struct RecoveredFile {
    QString path;
    PlayableVideo video;
};

struct Outcome {
    std::vector<RecoveredFile> files;
};

// Runs on a worker thread.
Outcome recoverFromJournal(const QString &folder, const QDateTime &startedAt)
{
    Outcome out;
    const RecordingJournal journal(folder);
    // Entry files a killed run was writing when it died.
    fileops::sweepTemporaryFiles(folder, startedAt);
    for (const RecordingJournalEntry &entry : journal.entries()) {
        // Still being written, by this instance or another one.
        if (entry.writerIsRunning()) continue;
        if (!QFileInfo(entry.path).isFile()) {
            qCInfo(lcRecording, "an interrupted recording is gone: %s", qPrintable(entry.path));
            journal.remove(entry.path);
            continue;
        }
        // Cut off before anything recorded reached the disk: an empty
        // movie, or its header alone. Nothing is lost by deleting it, and in
        // the Trash it would only be one more file that won't play.
        if (mp4boxes::holdsNothingRecorded(entry.path)) {
            if (QFile::remove(entry.path)) {
                qCInfo(lcRecording, "an interrupted recording held nothing recorded and was removed: %s",
                       qPrintable(entry.path));
                journal.remove(entry.path);
            } else {
                qCWarning(lcRecording, "could not remove the empty interrupted recording %s", qPrintable(entry.path));
            }
            continue;
        }
        // Finishing and reading it need the media module. Without it the
        // entry stays, so that the next start that has it finishes the
        // recording and lists it; until then the file plays as it is.
        if (const auto media = recordingMedia(QStringLiteral("Finishing a recording that was cut off")); !media) {
            qCWarning(lcRecording, "an interrupted recording is left for a later start: %s: %s", qPrintable(entry.path),
                      qPrintable(captureErrorMessage(media.error())));
            continue;
        }
        if (Mp4Writer::isFragmented(entry.path)) {
            // A failure leaves the fragmented movie, which plays as it is.
            if (auto finished = Mp4Writer::finishCutOff(entry.path); !finished)
                qCWarning(lcRecording, "could not finish the interrupted recording %s: %s", qPrintable(entry.path),
                          qPrintable(captureErrorMessage(finished.error())));
        }
        const auto video = playableVideo(entry.path);
        if (!video) {
            // Something is there, but no picture of it plays: the file stays
            // where it is for whoever can make more of it, but there is
            // nothing to list.
            qCWarning(lcRecording, "an interrupted recording holds nothing playable: %s", qPrintable(entry.path));
            journal.remove(entry.path);
            continue;
        }
        out.files.push_back({entry.path, *video});
    }
    return out;
}

}  // namespace

RecordingRecovery::RecordingRecovery(FlowContext &state, QObject *parent)
    : QObject(parent), m_state(&state), m_journalFolder(RecordingJournal::folderIn(state.libraryRoot()))
{
}

QString RecordingRecovery::noticeText(int count, const QString &fileName)
{
    if (count == 1)
        return QStringLiteral("Recovered a recording that was cut off — %1. It is in the history.").arg(fileName);
    return QStringLiteral("Recovered %1 recordings that were cut off. They are in the history.").arg(count);
}

void RecordingRecovery::start()
{
    const QString folder = m_journalFolder;
    const QDateTime startedAt = QDateTime::currentDateTimeUtc();
    runOffGuiThread(this, [folder, startedAt] { return recoverFromJournal(folder, startedAt); },
                    [this, folder](const Outcome &outcome) {
                        if (!m_state || outcome.files.empty()) {
                            emit finished(0);
                            return;
                        }
                        int added = 0;
                        QString firstName;
                        QStringList done;
                        for (const RecoveredFile &file : outcome.files) {
                            done << file.path;
                            // Already listed: the run died after the history
                            // took the recording in.
                            const auto &items = m_state->history().items;
                            if (std::any_of(items.begin(), items.end(),
                                            [&](const HistoryItem &i) { return i.fileURL == file.path; }))
                                continue;
                            HistoryItem item;
                            item.id = QUuid::createUuid();
                            item.kind = CaptureKind::recording;
                            // Finished now: a date from before the cut would
                            // let the retention period drop it at once.
                            item.createdAt = QDateTime::currentDateTimeUtc();
                            item.fileName = QFileInfo(file.path).fileName();
                            item.fileURL = file.path;
                            item.pixelWidth = file.video.pixelWidth;
                            item.pixelHeight = file.video.pixelHeight;
                            item.durationSeconds = file.video.durationSeconds;
                            m_state->historyFlows().addHistoryItem(item);
                            if (added++ == 0) firstName = item.fileName;
                        }
                        if (added > 0) {
                            qCInfo(lcRecording, "recovered %d interrupted recording(s)", added);
                            m_state->setSection(AppSection::history);
                            m_state->setLastCaptureNotice(noticeText(added, firstName));
                        }
                        // The entries go once the history holds the files.
                        runOffGuiThread(this,
                                        [folder, done] {
                                            const RecordingJournal journal(folder);
                                            for (const QString &path : done) journal.remove(path);
                                            return true;
                                        },
                                        [this, added](bool) { emit finished(added); });
                    });
}
