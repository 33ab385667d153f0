#pragma once
#include "platform/OffGuiThread.h"

#include <QString>
#include <optional>

class RecordingJournal;
// Enters a recording about to start into the journal of recordings in
// progress; a failure is logged and the recording goes on. Worker thread.
void noteRecordingStarts(const RecordingJournal *journal, const QString &path);

// What a finished video file holds, when it can be played.
struct PlayableVideo {
    double durationSeconds = 0;
    int pixelWidth = 0;
    int pixelHeight = 0;
};
// Reads the file's header and streams: a video track with a size and a
// positive length. Reads the file: call it off the GUI thread.
std::optional<PlayableVideo> playableVideo(const QString &path);
