#pragma once
#include "shared/CaptureErrors.h"
#include "recording/EncodeQueue.h"
#include "recording/ScreenRecording.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Mp4Writer;
class RecordingMedia;
struct Mp4WriterSettings;

// The movie a recording writes: its writer and the queue of frames and
// sound on their way to it, from creating the file to the way the file
// ends: completed, cut back to what plays after a full disk, or removed
// when nothing plays. Everything here blocks on the file: the recorder's
// callers run it off the GUI thread.
class RecordingOutput {
public:
    // Called on the writer's thread after each frame, with the writer, so
    // that a full disk can end the recording at once.
    using FrameWritten = std::function<void(bool ok, const Mp4Writer &writer)>;

    RecordingOutput() = default;
    ~RecordingOutput();
    RecordingOutput(const RecordingOutput &) = delete;
    RecordingOutput &operator=(const RecordingOutput &) = delete;

    // Creates the file and `framePool` frames for the capture to fill.
    std::expected<void, AnyCaptureError> open(const RecordingMedia &media, const Mp4WriterSettings &settings,
                                              int framePool);
    bool isOpen() const { return m_writer != nullptr; }
    const QString &path() const { return m_path; }
    // Between the capture, the sound and the writer's thread.
    EncodeQueue &queue() { return m_encode; }
    // Starts the writer's thread.
    void start(FrameWritten onFrameWritten);

    // Writes what is queued and ends the writer's thread: the frames
    // counted as written are all the file gets.
    void endWriting();
    // After endWriting: completes the file. `framesRecorded`: frames of the
    // recording reached the writer; without them the file goes. `result` is
    // what the recorder knows of the recording; sound that had not arrived
    // by the stop ends as silence up to its length.
    std::expected<RecordingStopResult, AnyCaptureError> complete(RecordingStopResult result, bool framesRecorded,
                                                                 std::optional<AnyCaptureError> audioFailure);
    // What became of the sound of the last completed recording.
    const EncodeQueue::SoundReport &soundReport() const { return m_sound; }
    // Closes the file without completing it (the file stays where it is).
    void abandon();

private:
    std::unique_ptr<Mp4Writer> m_writer;
    QString m_path;
    EncodeQueue m_encode;
    EncodeQueue::SoundReport m_sound;
};
