#pragma once
#include "shared/CaptureErrors.h"
#include "shared/WebcamPiPLayout.h"
#include "modules/media/api/PictureConverter.h"
#include "recording/ChangeHistory.h"
#include "recording/RecordingWebcamSource.h"

#include <QImage>
#include <QRect>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class EncoderFrame;
class RecordingMedia;
class ScreenFrameSource;

// What the capture thread does for each frame of a recording: grabs the
// screen, draws the camera in when it is burned in, and converts the picture
// into one of the encoder's frames in one pass, so a frame is never copied
// in between. With the picture kept between frames, each encoder frame keeps
// its conversion too: it is converted again only where the pictures changed
// since it was last filled.
class CaptureStage {
public:
    enum class Outcome {
        filled,   // the frame holds a new picture
        nothing,  // nothing to show right now (a window minimised for a moment)
        failed,   // the recording can't go on: error() says why
    };
    struct Camera {
        RecordingWebcamSource *source = nullptr;
        WebcamFrameCompositor compositor;
        WebcamPiPCompositor::Style style;
    };

    CaptureStage(const RecordingMedia &media, ScreenFrameSource &source, std::optional<Camera> camera);

    // Sets the grab up and takes the first picture, which is converted
    // whole into `frame` (the encoder frame `slot`) when pictures are kept
    // between frames: the first frames of the recording then cost what every
    // frame costs. Looks `looks` times, `pauseMs` apart, while there is
    // nothing to show. The frame is not handed to the writer.
    Outcome prime(int slot, EncoderFrame *frame, int looks, int pauseMs);
    // The next picture into `frame`, the encoder frame `slot`.
    Outcome fill(int slot, EncoderFrame &frame);
    const SystemError &error() const { return m_error; }
    // The last picture filled has the camera drawn in.
    bool drewCamera() const { return m_drewCamera; }

private:
    // Draws the camera into the picture when it is burned in; the part of a
    // kept picture it drew over, which fill() puts back after converting.
    QRect drawCamera(QImage &picture);

    ScreenFrameSource &m_source;
    std::optional<Camera> m_camera;
    std::unique_ptr<PictureConverter> m_converter;
    ChangeHistory m_history;
    std::vector<uint64_t> m_slotHolds;  // the picture each frame holds, 0 when unknown
    SystemError m_error;
    std::vector<QRect> m_changes;
    QImage m_underBubble;  // the screen under the bubble, while it is drawn over
    bool m_drewCamera = false;
};
