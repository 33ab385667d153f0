#pragma once
#include <cstdint>
#include <optional>
#include <vector>

// Where a recording's pictures and sound go in the movie. Times are on the
// monotonic clock: the recording runs from the moment it began, through
// pauses (cut out of the movie), to the moment the user stopped it.
// Pictures take slots on the frame-rate grid; sound keeps the time it was
// captured, moved by the pauses before it. Not thread-safe: the recorder
// asks it with its state lock held, so pause, resume and stop fall between
// two samples, never inside one.
class RecordingTimeline {
public:
    // Before a recording at `fps`, got ready at `nowNs`.
    void reset(int fps, int64_t nowNs);
    // The recording begins at `originNs`; false when it had begun already.
    bool begin(int64_t originNs);
    bool began() const { return m_began; }
    // The recording's first picture is taken at `firstPictureNs`: the
    // recording opens there when that is later than its origin (a recorder
    // slow to get there has no picture of the time before, and nothing
    // stands in for it), unless a pause or the stop came first. Returns
    // where it opened; nothing before it began. Once only.
    std::optional<int64_t> open(int64_t firstPictureNs);
    bool opened() const { return m_opened; }
    // When the recording began, once it did; where it opened, once it did.
    std::optional<int64_t> origin() const { return m_origin; }
    // When the last picture placed is shown.
    std::optional<int64_t> lastPicture() const { return m_lastPicture; }
    // How much the pauses so far move later times.
    int64_t pausedOffsetNs() const { return m_pausedOffsetNs; }

    bool paused() const { return m_paused; }
    // Paused, or stopped before the recording resumed.
    bool pausing() const { return m_paused || m_pauseBeganNs.has_value(); }
    // False when paused already or stopping.
    bool pause(int64_t nowNs);
    // False when not paused or stopping.
    bool resume(int64_t nowNs);

    // When the user stopped the recording, once they did.
    std::optional<int64_t> stopAt() const { return m_stopAtNs; }
    // Ends the recording where the user stopped it (or where the pause
    // began); false when it has ended already.
    bool endAt(int64_t stopNs);
    // At the stop: the pause under way counts up to `nowNs`, then ends.
    void countPauseUntil(int64_t nowNs);
    void leavePause();

    // A picture taken at `rawNs`; `last` is the one taken after the stop,
    // which closes the recording at the moment of the stop.
    struct Picture {
        enum class Fate {
            notRecording,  // paused, or the recording has not begun
            leftOut,       // its frame slot is taken, or it lies past the stop
            placed,
        };
        Fate fate = Fate::notRecording;
        int64_t ptsUs = 0;  // in the movie
    };
    Picture placePicture(int64_t rawNs, bool last);
    bool hasPicture() const { return m_lastFrameSlot.has_value(); }

    // A block of sound captured at `capturedNs` (already corrected for the
    // sound card's drift).
    struct Sound {
        enum class Fate {
            pastStop,  // at or after the end of the recording
            dropped,   // captured while paused, or before the recording began
            placed,
        };
        Fate fate = Fate::dropped;
        int64_t outNs = 0;  // in the movie
        // Frames of it to keep: a block that runs past a pause or the stop
        // is cut there.
        std::optional<int64_t> keepFrames;
    };
    Sound placeSound(int64_t capturedNs) const;

    // What plays: the last picture stands for one frame. Before any
    // picture, the time since the recording got ready, less the pauses.
    double durationSeconds(int64_t nowNs) const;

private:
    // A stretch of recording between a start or resume and a pause or stop,
    // in raw monotonic time, with the offset its times are moved by.
    struct Segment {
        int64_t startNs = 0;
        std::optional<int64_t> endNs;
        int64_t offsetNs = 0;
    };
    double frameNs() const;

    int m_fps = 30;
    std::vector<Segment> m_segments;
    bool m_began = false;
    bool m_opened = false;
    bool m_paused = false;
    bool m_awaitingResumeFrame = false;
    bool m_awaitingResumeFrameWasSet = false;
    std::optional<int64_t> m_origin, m_lastPicture, m_lastRawNs;
    std::optional<int64_t> m_lastFrameSlot;  // of the last picture placed
    int64_t m_pausedOffsetNs = 0;
    std::optional<int64_t> m_pauseBeganNs;
    double m_pausedSeconds = 0;
    std::optional<int64_t> m_readyAtNs;
    std::optional<int64_t> m_stopAtNs;
    std::optional<int64_t> m_soundStopNs;
};
