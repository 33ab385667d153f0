#pragma once
#include "shared/CaptureErrors.h"
#include "recording/RecordingAudioPolicy.h"
#include "recording/RecordingConfig.h"

#include <QRectF>
#include <QString>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <vector>

// What stop reports about the recording it finished.
struct RecordingStopResult {
    double durationSeconds = 0;
    int pixelWidth = 0;
    int pixelHeight = 0;
    // Set when the file holds less than asked for: the sound path failed
    // (or could not start), or the writer failed after it had written a
    // playable video track. The file is kept; the caller reports this.
    std::optional<AnyCaptureError> partialFailure;
    int64_t framesWritten = 0;
    int64_t framesDropped = 0;
    // The disk filled up: the recording stopped at the first write that
    // failed, the file was cut back to what plays, and durationSeconds is
    // the length of that.
    bool diskFull = false;
    // The camera stopped delivering while the screen went on being recorded.
    bool cameraLost = false;
    // The camera ran, yet no picture of it entered the recording: its movie
    // got none, or the bubble was never drawn.
    bool cameraGaveNothing = false;
};

// The screen recorder as the coordinator sees it. startSession,
// prepareSession, stop and cancel block while they set up or finish the
// file: callers run them off the GUI thread. onUnexpectedStop is called on
// the GUI thread.
class ScreenRecording {
public:
    virtual ~ScreenRecording() = default;
    virtual bool isRecording() const = 0;
    virtual void setOnUnexpectedStop(std::function<void(const AnyCaptureError &)> callback) = 0;
    // `cropRect` is in points with the origin at the display's top-left.
    virtual std::expected<void, AnyCaptureError> startSession(const QString &outputURL, uint32_t displayID,
                                                              const std::optional<QRectF> &cropRect,
                                                              const RecordingConfig &config,
                                                              const std::optional<uint32_t> &windowID) = 0;
    // Gets a recording ready while the countdown runs: the file, the sound,
    // the camera and the first picture of the screen, so that the recording
    // can begin the moment the countdown ends. Nothing is recorded before
    // begin(). Blocks as startSession does. A recorder that can't get ready
    // ahead starts recording here.
    virtual std::expected<void, AnyCaptureError> prepareSession(const QString &outputURL, uint32_t displayID,
                                                                const std::optional<QRectF> &cropRect,
                                                                const RecordingConfig &config,
                                                                const std::optional<uint32_t> &windowID)
    {
        return startSession(outputURL, displayID, cropRect, config, windowID);
    }
    // Displays other recordings of the same moment record (every monitor
    // recorded at once): the camera preview stays off them too. Set before
    // prepareSession.
    virtual void setDisplaysRecordedAlongside(std::vector<uint32_t> displayIDs) { (void)displayIDs; }
    // The prepared recording begins at `originNs` on the monotonic clock (the
    // end of the countdown), or at its first picture when that is taken
    // later: the movie opens on what the screen showed at its first moment.
    // Returns at once.
    virtual void begin(int64_t originNs) { (void)originNs; }
    // After begin(): when the recording opened (its first picture's time,
    // monotonic), once it has; nothing when it ended before, or when the
    // recorder can't tell. Blocks until then: off the GUI thread.
    virtual std::optional<int64_t> awaitOpening() { return std::nullopt; }
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual std::expected<RecordingStopResult, AnyCaptureError> stop() = 0;
    // Ends the recording at `stopNs` on the monotonic clock, the moment the
    // user stopped it, without waiting: nothing after it enters the file.
    // stopAt() then finishes the file. Returns at once.
    virtual void endAt(int64_t stopNs) { (void)stopNs; }
    // Stops a recording the user ended at `stopNs` on the monotonic clock:
    // the recording lasts up to there (or to an earlier endAt()), however
    // late this call comes.
    virtual std::expected<RecordingStopResult, AnyCaptureError> stopAt(int64_t stopNs)
    {
        (void)stopNs;
        return stop();
    }
    // Undoes a start or a preparation and deletes the output file.
    virtual void cancel() { (void)stop(); }
    // The sound source the running (or last) recording really records,
    // which differs from the settings when a source could not be opened;
    // nothing when the recorder can't tell.
    virtual std::optional<RecordingAudioPolicy> recordedAudio() const { return std::nullopt; }
    // After a start with the camera on: why the recording has no camera,
    // when it has none.
    virtual std::optional<AnyCaptureError> cameraFailure() const { return std::nullopt; }
};
