#pragma once
#include "shared/CaptureErrors.h"
#include "shared/WebcamPiPLayout.h"

#include <QImage>
#include <QString>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>

// A camera as the recorder uses it. The recorder starts it, reads its latest
// picture for every screen frame and stops it; the camera runs on its own
// thread and keeps only the latest picture.
class RecordingWebcamSource {
public:
    // A camera picture (32-bit BGRA) and its time on the monotonic clock, in
    // nanoseconds; called on the camera's thread, one frame at a time.
    using FrameCallback = std::function<void(const QImage &frame, int64_t timeNs)>;

    virtual ~RecordingWebcamSource() = default;
    // Opens the camera (the default one without a device id); returns when
    // it runs. The recorder waits for its first picture itself.
    virtual std::expected<void, AnyCaptureError> start(const std::optional<QString> &deviceID) = 0;
    // Stops the camera; no callback runs once this returns.
    virtual void stop() = 0;
    // A private copy of the latest picture, when there is one.
    virtual std::optional<QImage> copyLatestFrame() = 0;
    virtual bool hasLatestFrame() { return copyLatestFrame().has_value(); }
    // Replaces the per-frame callback; an empty one removes it.
    virtual void setOnFrame(FrameCallback callback) { (void)callback; }
    // The camera stopped delivering while it ran (unplugged, failed).
    virtual bool lost() const { return false; }
};

// Draws the camera picture into a screen frame in the given style, within
// WebcamPiPCompositor::bubblePixels (the recorder converts again only there).
using WebcamFrameCompositor =
    std::function<void(QImage &screenFrame, const QImage &cameraFrame, const WebcamPiPCompositor::Style &style)>;
