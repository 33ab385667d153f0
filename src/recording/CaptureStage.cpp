#include "recording/CaptureStage.h"

#include "recording/ScreenFrameSource.h"

#include <chrono>
#include <thread>

CaptureStage::CaptureStage(ScreenFrameSource &source, std::optional<Camera> camera)
    : m_source(source), m_camera(std::move(camera))
{
}

CaptureStage::Outcome CaptureStage::prime(int slot, AVFrame *frame, int looks, int pauseMs)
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
        if (!m_source.followsChanges() || slot < 0) return Outcome::filled;
        const QImage &picture = **grabbed;
        m_history.add(m_source.changes());
        if (m_converter.convert(picture.constBits(), static_cast<int>(picture.bytesPerLine()), picture.width(),
                                picture.height(), frame)) {
            m_slotHolds.resize(static_cast<size_t>(slot) + 1, 0);
            m_slotHolds[static_cast<size_t>(slot)] = m_history.current();
        }
        return Outcome::filled;
    }
    return Outcome::nothing;
}

CaptureStage::Outcome CaptureStage::fill(int slot, AVFrame *frame)
{
    auto grabbed = m_source.grab();
    if (!grabbed) {
        m_error = grabbed.error();
        return Outcome::failed;
    }
    if (!*grabbed) return Outcome::nothing;
    QImage &picture = **grabbed;
    if (m_camera && m_camera->source && m_camera->compositor) {
        if (auto camera = m_camera->source->copyLatestFrame()) m_camera->compositor(picture, *camera, m_camera->style);
    }
    const auto *bits = picture.constBits();
    const int stride = static_cast<int>(picture.bytesPerLine());
    if (!m_source.followsChanges())
        return m_converter.convert(bits, stride, picture.width(), picture.height(), frame) ? Outcome::filled
                                                                                             : Outcome::nothing;
    m_history.add(m_source.changes());
    if (m_slotHolds.size() <= static_cast<size_t>(slot)) m_slotHolds.resize(static_cast<size_t>(slot) + 1, 0);
    uint64_t &holds = m_slotHolds[static_cast<size_t>(slot)];
    const auto changed = m_history.since(holds);
    const bool converted =
        changed ? m_converter.convertChanges(bits, stride, picture.width(), picture.height(), *changed, frame)
                : m_converter.convert(bits, stride, picture.width(), picture.height(), frame);
    // A frame that failed halfway holds nothing known.
    holds = converted ? m_history.current() : 0;
    return converted ? Outcome::filled : Outcome::nothing;
}
