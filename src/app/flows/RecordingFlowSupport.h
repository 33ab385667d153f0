#pragma once
#include "shared/CaptureErrors.h"
#include "modules/media/api/RecordingMedia.h"
#include "platform/OffGuiThread.h"

#include <QString>
#include <optional>

class RecordingJournal;
struct RecordingStopResult;
enum class RecordingAudioPolicy;

// What the user reads when the disk filled up during a recording: stopped
// at `seconds` with that much kept, or nothing kept.
QString diskFullSavedText(double seconds);
QString diskFullNothingSavedText();
// The sentence for a recording that could not start or finish: the full
// disk said plainly, any other failure in the usual words.
QString recordingFailureText(const AnyCaptureError &error);
// The notice for a recording asked for with both the microphone and system
// audio: what it really records.
QString bothAudioSourcesNotice(RecordingAudioPolicy recorded);

// Enters a recording about to start into the journal of recordings in
// progress; a failure is logged and the recording goes on. Worker thread.
void noteRecordingStarts(const RecordingJournal *journal, const QString &path);

// Reads the file's header and streams: a video track with a size and a
// positive length; nothing when the file can't be played or the media
// module can't be opened. Reads the file: call it off the GUI thread.
std::optional<PlayableVideo> playableVideo(const QString &path);
