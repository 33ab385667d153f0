/*
 * Turns one grabbed picture into one encoder frame: grab, draw the camera, convert, then restore
 * the pixels the camera covered. When the source keeps its picture between grabs, each picture's
 * changes go into a history and each slot remembers the number of the picture it was last
 * converted from, so only the areas changed since then are converted. prime() does the first
 * conversion without the camera, and fill() does the rest.
 */
#include "recording/CaptureStage.h"

#include "shared/WebcamPiPCompositor.h"
#include "modules/media/api/RecordingMedia.h"
#include "recording/ScreenFrameSource.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace {

// Copies the `from` part of `source` into `target` at `to`; both 32-bit.
void copyRect(const QImage &source, QRect from, QImage &target, QPoint to)
{
    // Goes row by row because the two images can have different row lengths in bytes. Nothing is
    // clipped: both rectangles must lie inside their images.
    for (int y = 0; y < from.height(); ++y)
        std::memcpy(target.scanLine(to.y() + y) + static_cast<ptrdiff_t>(to.x()) * 4,
                    source.constScanLine(from.y() + y) + static_cast<ptrdiff_t>(from.x()) * 4,
                    static_cast<size_t>(from.width()) * 4);
}

}  // namespace

CaptureStage::CaptureStage(const RecordingMedia &media, ScreenFrameSource &source, std::optional<Camera> camera)
    : m_source(source), m_camera(std::move(camera)), m_converter(media.createConverter())
{
}

CaptureStage::Outcome CaptureStage::prime(int slot, EncoderFrame *frame, int looks, int pauseMs)
{
    m_source.prime();
    for (int look = 0; look < looks; ++look) {
        if (look > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        auto grabbed = m_source.grab();
        if (!grabbed) {
            m_error = grabbed.error();
            return Outcome::failed;
        }
        if (!*grabbed) continue;
        // Without a kept picture or a frame to convert into, having seen a picture is all that
        // priming needs.
        if (!m_source.followsChanges() || slot < 0 || !frame) return Outcome::filled;
        const QImage &picture = **grabbed;
        m_history.add(m_source.changes());
        // A failed conversion still counts as filled here: the slot's number is not updated, and a
        // slot at 0 is converted whole by fill().
        if (m_converter->convert(picture.constBits(), static_cast<int>(picture.bytesPerLine()), picture.width(),
                                 picture.height(), *frame)) {
            m_slotHolds.resize(static_cast<size_t>(slot) + 1, 0);
            m_slotHolds[static_cast<size_t>(slot)] = m_history.current();
        }
        return Outcome::filled;
    }
    return Outcome::nothing;
}

CaptureStage::Outcome CaptureStage::fill(int slot, EncoderFrame &frame)
{
    auto grabbed = m_source.grab();
    if (!grabbed) {
        m_error = grabbed.error();
        return Outcome::failed;
    }
    if (!*grabbed) return Outcome::nothing;
    QImage &picture = **grabbed;
    const QRect bubble = drawCamera(picture);
    // Taken after the camera is drawn, since writing to a QImage that shares its data can move the
    // pixels.
    const auto *bits = picture.constBits();
    const int stride = static_cast<int>(picture.bytesPerLine());
    if (!m_source.followsChanges())
        return m_converter->convert(bits, stride, picture.width(), picture.height(), frame) ? Outcome::filled
                                                                                              : Outcome::nothing;
    m_changes = m_source.changes();
    if (!bubble.isEmpty()) m_changes.push_back(bubble);
    m_history.add(m_changes);
    // New slots start at 0, for which the history has no answer, so their first conversion covers
    // the whole picture.
    if (m_slotHolds.size() <= static_cast<size_t>(slot)) m_slotHolds.resize(static_cast<size_t>(slot) + 1, 0);
    uint64_t &holds = m_slotHolds[static_cast<size_t>(slot)];
    // A slot last filled from picture 7 while the current one is 10 gets the changes of 8, 9 and
    // 10. An empty list still means a partial conversion; only a missing one means a whole one.
    const auto changed = m_history.since(holds);
    const bool converted =
        changed ? m_converter->convertChanges(bits, stride, picture.width(), picture.height(), *changed, frame)
                : m_converter->convert(bits, stride, picture.width(), picture.height(), frame);
    // The kept picture is the screen's alone again.
    if (!bubble.isEmpty()) copyRect(m_underBubble, QRect(QPoint(0, 0), bubble.size()), picture, bubble.topLeft());
    // A frame that failed halfway holds nothing known.
    holds = converted ? m_history.current() : 0;
    return converted ? Outcome::filled : Outcome::nothing;
}

QRect CaptureStage::drawCamera(QImage &picture)
{
    // Cleared first, so each early return below reports a picture without the camera.
    m_drewCamera = false;
    if (!m_camera || !m_camera->source || !m_camera->compositor) return {};
    const std::optional<QImage> camera = m_camera->source->copyLatestFrame();
    if (!camera) return {};
    if (!m_source.followsChanges()) {
        m_camera->compositor(picture, *camera, m_camera->style);
        m_drewCamera = true;
        return {};
    }
    // A picture kept between frames holds the screen only: what the bubble
    // covers is put aside and put back once the frame is converted, and the
    // bubble counts as a change in every frame. The buffer for it is made
    // once.
    const QRect bubble = WebcamPiPCompositor::bubblePixels(m_camera->style, picture.size(), camera->size());
    if (bubble.isEmpty()) return {};
    if (m_underBubble.size() != bubble.size()) m_underBubble = QImage(bubble.size(), picture.format());
    // With no buffer to save the screen in, the camera is left out of this frame, because the kept
    // picture could not be restored afterwards.
    if (m_underBubble.isNull()) return {};
    copyRect(picture, bubble, m_underBubble, QPoint(0, 0));
    m_camera->compositor(picture, *camera, m_camera->style);
    m_drewCamera = true;
    return bubble;
}
