/*
 * Turns recording outcomes into sentences for the user and wraps the media probe and the journal
 * so that their failures stay harmless to the caller: the probe then answers with nothing, the
 * journal leaves a log line. A full disk gets wording of its own, while other errors keep their
 * general message.
 */
#include "app/flows/RecordingFlowSupport.h"

#include "platform/Log.h"
#include "recording/RecordingMediaAccess.h"
#include "recording/RecordingAudioPolicy.h"
#include "recording/RecordingJournal.h"

#include <cmath>

std::optional<PlayableVideo> playableVideo(const QString &path)
{
    const auto media = recordingMedia();
    return media ? (*media)->playableVideo(path) : std::nullopt;
}

void noteRecordingStarts(const RecordingJournal *journal, const QString &path)
{
    if (!journal) return;
    // Without its entry the recording still runs; only a crash would leave
    // it for the user to find.
    if (auto added = journal->add(RecordingJournalEntry::forThisProcess(path)); !added)
        qCWarning(lcRecording, "could not note the recording in progress %s: %s", qPrintable(path),
                  qPrintable(fileErrorText(added.error())));
}

QString diskFullSavedText(double seconds)
{
    // Cuts to whole seconds: 125.9 becomes 125 and reads 2:05. Negative, infinite and NaN lengths
    // read 0:00, since converting a non-finite value to int is undefined. Hours are not split off,
    // so 3725 seconds read 62:05.
    const int whole = std::isfinite(seconds) && seconds > 0 ? int(seconds) : 0;
    return diskFullText(QStringLiteral("recording stopped at %1:%2; what was recorded is saved.")
                            .arg(whole / 60)
                            .arg(whole % 60, 2, 10, QLatin1Char('0')));
}

QString diskFullNothingSavedText()
{
    return diskFullText(
        QStringLiteral("the recording stopped and nothing could be saved. Free some space, then record again."));
}

QString recordingFailureText(const AnyCaptureError &error)
{
    return isDiskFullError(error) ? diskFullNothingSavedText() : captureErrorMessage(error);
}

QString bothAudioSourcesNotice(RecordingAudioPolicy recorded)
{
    switch (recorded) {
    case RecordingAudioPolicy::microphoneOnly:
        return QStringLiteral("Mic + system both on: recording microphone for now (system mix comes next).");
    case RecordingAudioPolicy::systemOnly:
        return QStringLiteral("Mic + system both on: the microphone could not be opened, so system audio is recorded "
                              "instead.");
    // Leaves the switch for the closing sentence, which also answers for a value outside the
    // listed ones.
    case RecordingAudioPolicy::none: break;
    }
    return QStringLiteral("Mic + system both on: neither the microphone nor system audio could be opened; recording "
                          "without sound.");
}
