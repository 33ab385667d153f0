#pragma once
#include <functional>

// The recording start and stop flows as the hot-key dispatch reaches them.
class RecordingFlowing {
public:
    virtual ~RecordingFlowing() = default;
    virtual bool isRecordingPrepPending() const = 0;
    // countdown, recording, paused or stopping.
    virtual bool isActive() const = 0;
    virtual void startRecording() = 0;
    virtual void stopRecording(std::function<void()> done = {}) = 0;
    virtual void cancelRecordingPrep() = 0;
};
