#pragma once
#include "capture/CaptureErrors.h"
#include "media/WebcamPiPLayout.h"

#include <QImage>
#include <QString>
#include <expected>
#include <functional>
#include <optional>

// A camera as the recorder uses it. The recorder starts it, reads its latest
// picture for every screen frame and stops it; the camera runs on its own
// thread and keeps only the latest picture.
class RecordingWebcamSource {
public:
    virtual ~RecordingWebcamSource() = default;
    // Opens the camera (the default one without a device id) and waits
    // briefly for its first picture.
    virtual std::expected<void, AnyCaptureError> start(const std::optional<QString> &deviceID) = 0;
    virtual void stop() = 0;
    // A private copy of the latest picture, when there is one.
    virtual std::optional<QImage> copyLatestFrame() = 0;
};

// Draws the camera picture into a screen frame in the given style.
using WebcamFrameCompositor =
    std::function<void(QImage &screenFrame, const QImage &cameraFrame, const WebcamPiPCompositor::Style &style)>;
