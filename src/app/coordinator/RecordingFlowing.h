#pragma once
#include <functional>

class FlowContext;

// The recording flows as the dispatch, the menus, the Capture page and
// quitting reach them.
class RecordingFlowing {
public:
    virtual ~RecordingFlowing() = default;
    // Called once by the coordinator that owns the flows, at its construction.
    virtual void attach(FlowContext &) {}
    virtual bool isRecordingPrepPending() const = 0;
    // countdown, recording, paused or stopping.
    virtual bool isActive() const = 0;
    virtual void startRecording() = 0;
    virtual void recordArea() {}
    virtual void recordWindow() {}
    virtual void pauseRecording() {}
    virtual void resumeRecording() {}
    // `done` runs once the recording has ended (at once when nothing runs).
    virtual void stopRecording(std::function<void()> done = {}) = 0;
    virtual void cancelRecordingPrep() = 0;
    // The screen recorder ended by itself; runs on the GUI thread.
    virtual void handleUnexpectedRecordingStop() { stopRecording(); }
    // The camera switch of the Capture page was turned on.
    virtual void requestCameraForWebcam() {}
};
