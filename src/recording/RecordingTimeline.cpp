#include "recording/RecordingTimeline.h"

#include "platform/AudioCapture.h"

#include <algorithm>
#include <cmath>

double RecordingTimeline::frameNs() const { return 1e9 / std::max(1, m_fps); }

void RecordingTimeline::reset(int fps, int64_t nowNs)
{
    *this = RecordingTimeline();
    m_fps = fps;
    m_readyAtNs = nowNs;
}

bool RecordingTimeline::begin(int64_t originNs)
{
    if (m_began) return false;
    m_began = true;
    m_origin = originNs;
    m_segments.push_back({originNs, std::nullopt, 0});
    return true;
}

std::optional<int64_t> RecordingTimeline::open(int64_t firstPictureNs)
{
    if (!m_began) return std::nullopt;
    if (!m_opened && !m_paused && !m_stopAtNs && !m_lastFrameSlot && m_segments.size() == 1 && !m_segments.front().endNs &&
        firstPictureNs > *m_origin) {
        m_origin = firstPictureNs;
        m_segments.front().startNs = firstPictureNs;
    }
    m_opened = true;
    return m_origin;
}

bool RecordingTimeline::pause(int64_t nowNs)
{
    if (m_paused || m_stopAtNs) return false;
    m_paused = true;
    m_pauseBeganNs = nowNs;
    if (!m_segments.empty() && !m_segments.back().endNs) m_segments.back().endNs = m_pauseBeganNs;
    return true;
}

bool RecordingTimeline::resume(int64_t nowNs)
{
    if (!m_paused || m_stopAtNs) return false;
    if (m_pauseBeganNs) m_pausedSeconds += (nowNs - *m_pauseBeganNs) / 1e9;
    m_pauseBeganNs.reset();
    m_paused = false;
    m_awaitingResumeFrame = true;
    return true;
}

bool RecordingTimeline::endAt(int64_t stopNs)
{
    // The recording ends where the user stopped it, or where the pause
    // began: whatever was captured after that is never written.
    if (m_stopAtNs) return false;
    const int64_t at = m_origin ? std::max(stopNs, *m_origin) : stopNs;
    m_stopAtNs = m_pauseBeganNs ? std::min(*m_pauseBeganNs, at) : at;
    m_soundStopNs = m_stopAtNs;
    if (m_origin && !m_pauseBeganNs) {
        // The closing picture ends the movie on its frame grid, up to half a
        // frame from the stop: the sound ends there too, not at the stop.
        const int64_t stopSlot = std::llround(double(*m_stopAtNs - m_pausedOffsetNs - *m_origin) / frameNs());
        if (stopSlot > 0) m_soundStopNs = *m_origin + m_pausedOffsetNs + std::llround(double(stopSlot) * frameNs());
    }
    if (!m_segments.empty() && !m_segments.back().endNs) m_segments.back().endNs = m_soundStopNs;
    return true;
}

void RecordingTimeline::countPauseUntil(int64_t nowNs)
{
    if (m_pauseBeganNs) m_pausedSeconds += (nowNs - *m_pauseBeganNs) / 1e9;
}

void RecordingTimeline::leavePause()
{
    m_pauseBeganNs.reset();
    m_paused = false;
}

RecordingTimeline::Picture RecordingTimeline::placePicture(int64_t rawNs, bool last)
{
    if (m_paused || !m_began) return {};
    const double frame = frameNs();
    if (m_awaitingResumeFrame) {
        // The pause leaves the timeline: the first frame after it follows
        // the last one before it by one frame, the least time two pictures
        // of the movie can lie apart.
        if (m_lastRawNs) m_pausedOffsetNs += (rawNs - *m_lastRawNs) - std::llround(frame);
        m_awaitingResumeFrame = false;
        m_awaitingResumeFrameWasSet = true;
    }
    const bool resumed = m_awaitingResumeFrameWasSet;
    m_awaitingResumeFrameWasSet = false;
    m_lastRawNs = rawNs;
    const int64_t t = rawNs - m_pausedOffsetNs;
    if (resumed) m_segments.push_back({rawNs, std::nullopt, m_pausedOffsetNs});
    // Each picture takes the frame slot nearest its time. One that falls
    // into the slot of the picture before it (that one was taken late) is
    // left out: two pictures at one time make the movie's timestamps stop
    // increasing for every player that counts in frames, and moving a
    // picture to a later slot would put it behind its sound. The first
    // picture stands from the moment the recording began (it opens there,
    // unless a pause or the stop came first); the last, taken after the
    // stop, stands until the moment of the stop.
    int64_t frameSlot = std::llround(double(t - *m_origin) / frame);
    bool pastStop = false;
    if (m_stopAtNs) {
        const int64_t stopSlot = std::llround(double(*m_stopAtNs - m_pausedOffsetNs - *m_origin) / frame);
        pastStop = !last && m_lastFrameSlot && rawNs > *m_stopAtNs;
        frameSlot = last ? stopSlot - 1 : std::min(frameSlot, stopSlot - 1);
    }
    if (!m_lastFrameSlot) frameSlot = 0;
    if (pastStop || (m_lastFrameSlot && frameSlot <= *m_lastFrameSlot)) return {Picture::Fate::leftOut, 0};
    m_lastFrameSlot = frameSlot;
    m_lastPicture = *m_origin + std::llround(double(frameSlot) * frame);
    return {Picture::Fate::placed, std::llround(double(frameSlot) * frame / 1000.0)};
}

RecordingTimeline::Sound RecordingTimeline::placeSound(int64_t capturedNs) const
{
    if (m_soundStopNs && capturedNs >= *m_soundStopNs) return {Sound::Fate::pastStop};
    // Blocks from a paused stretch are dropped, the others take the time
    // offset of the stretch they were captured in.
    const Segment *segment = nullptr;
    for (const auto &seg : m_segments)
        if (capturedNs >= seg.startNs && (!seg.endNs || capturedNs < *seg.endNs)) segment = &seg;
    if (!segment || !m_origin) return {};
    if (!segment->endNs && (m_paused || m_awaitingResumeFrame)) return {};  // after the pause began
    Sound sound{Sound::Fate::placed, capturedNs - segment->offsetNs - *m_origin, std::nullopt};
    // A block that runs past the stop (or the pause) is cut there: the
    // sound ends with the picture.
    if (segment->endNs) sound.keepFrames = (*segment->endNs - capturedNs) * kAudioSampleRate / 1'000'000'000;
    return sound;
}

double RecordingTimeline::durationSeconds(int64_t nowNs) const
{
    double duration = 0.05;
    if (m_origin && m_lastPicture)
        duration = (*m_lastPicture - *m_origin + std::llround(frameNs())) / 1e9;
    else if (m_readyAtNs)
        duration = (nowNs - *m_readyAtNs) / 1e9 - m_pausedSeconds;
    if (!std::isfinite(duration) || duration < 0.05) duration = 0.05;
    return duration;
}
