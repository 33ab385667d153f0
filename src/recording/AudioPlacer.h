#pragma once
#include <cstdint>
#include <functional>
#include <vector>

// Lays sound blocks into the file at the sample where each belongs
// (interleaved stereo at 48 kHz). A block that lands close to where the
// sound written so far ends is stretched or squeezed by a sample or two,
// which no one hears, until the two meet again; so a drifting clock is
// followed smoothly, in both directions. A block far off (lost blocks, the
// start) meets silence or is trimmed, so later sound is never pulled
// earlier and no offset is left standing.
class AudioPlacer {
public:
    // Takes `frames` frames; false when they could not be written.
    using Sink = std::function<bool(const float *interleaved, int frames)>;

    struct Corrections {
        int64_t silenceFrames = 0;  // written to fill gaps
        int64_t trimmedFrames = 0;  // dropped where blocks overlapped
        int64_t gaps = 0, overlaps = 0;
        int64_t stretchedFrames = 0;  // frames added (or, negative, taken) by resampling
        // Of the gaps: the silence before the first sound, and the time no
        // sound came for (fillTo); the others lie between two blocks.
        int64_t leadFrames = 0;
        int64_t filledGaps = 0, filledFrames = 0;
    };

    explicit AudioPlacer(Sink sink) : m_sink(std::move(sink)) {}

    // Writes a block meant to start at `startFrame` of the file.
    bool place(int64_t startFrame, const std::vector<float> &samples);
    // Silence up to `frame` when the sound written ends more than a block
    // before it.
    bool fillTo(int64_t frame);
    int64_t nextFrame() const { return m_next; }
    Corrections corrections() const { return m_corrections; }

private:
    bool writeSilence(int64_t frames);
    bool writeResampled(const float *in, int frames, int outFrames);

    Sink m_sink;
    int64_t m_next = 0;
    Corrections m_corrections;
    std::vector<float> m_scratch;
};
