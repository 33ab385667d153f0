#pragma once
#include <QImage>
#include <QString>
#include <optional>
#include <cstdint>
#include <vector>

// What a media file holds, decoded back with the FFmpeg libraries.
struct ProbedStream {
    bool video = false;
    QString codec;
    int width = 0, height = 0;
    int sampleRate = 0, channels = 0;
};

struct ProbedMedia {
    bool opened = false;
    double durationSeconds = 0;
    std::vector<ProbedStream> streams;
    // Decoded video: presentation time and mean brightness (0-255) per frame.
    std::vector<double> frameTimes;
    std::vector<double> frameBrightness;
    std::vector<int> frameMaxLuma;  // the brightest pixel of each frame
    // Mean colour of each frame's centre pixel (packed 0xRRGGBB).
    std::vector<unsigned> centreColour;
    // Decoded audio, left channel at 48 kHz, and the time of its first sample.
    std::vector<float> audio;
    double audioStart = 0;

    const ProbedStream *video() const;
    const ProbedStream *audioStream() const;
};

ProbedMedia probeMedia(const QString &path, bool decode = true);
// The first video frame at or after `seconds`, as RGB; a null image when
// there is none.
QImage videoFrameAt(const QString &path, double seconds);

// The longest stretch (seconds) of the file's sound between `from` and `to`
// whose peak stays below `threshold`, in 1 ms steps: a hole in a tone.
double longestQuiet(const ProbedMedia &m, double from, double to, float threshold);

// Times (seconds, in the file) where the audio's loudness rises above
// `threshold` after at least `quietGap` seconds below it.
std::vector<double> toneOnsets(const ProbedMedia &m, float threshold, double quietGap);
// Times where frame brightness crosses `threshold` upward.
std::vector<double> flashOnsets(const ProbedMedia &m, double threshold);
// The dominant frequency of the audio by zero crossings, over [from, to) seconds.
double zeroCrossingFrequency(const ProbedMedia &m, double from, double to);
double rms(const ProbedMedia &m, double from, double to);

// The video packets' times as a player counts them: in frames of the
// track's own rate, which is what the decoding tools hand to their muxers.
struct FrameSlots {
    int frameRate = 0;
    std::vector<int64_t> dts, pts;
    // Packets whose decoding time is not later than the one before.
    int repeatedDts() const;
    // Whether two pictures are shown at one time.
    bool sharedPts() const;
};
FrameSlots frameSlots(const QString &path);
