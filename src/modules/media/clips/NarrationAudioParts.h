#pragma once
#include "modules/media/clips/NarrationAudioEncoder.h"
#include "modules/media/clips/NarrationAudioSource.h"

#include <QString>
#include <atomic>
#include <functional>
#include <vector>

// A narration encoded in parts at once, one thread each: AAC encoding is
// the whole cost of the export and one encoder can't use a second core.
// Each part's encoder starts a little before its part and reads a little
// past it, so that the frames at a seam are made from the same sound, with
// the same window decisions, as one encoder going through would make them;
// only the part's own packets are kept.
namespace NarrationAudioParts {

struct Work {
    QString path;
    std::vector<int> streams;
    int channels = 1;
    NarrationAudioSource::Pieces pieces;  // the kept sound on the source's time line
};

enum class Outcome { written, cancelled, failed };

// How many parts a narration of `samples` samples is encoded in here: one
// per processor this process may run on, none shorter than a quarter minute.
int partsFor(long long samples);

// The sound of `work`, encoded in `parts` parts, to `write` in order and on
// the calling thread. `parameters` gets the stream's description before the
// first packet. `onProgress` sees the part encoded so far, from 0 to 1.
Outcome encode(const Work &work, int parts, const std::function<bool(const AVCodecParameters *parameters)> &begin,
               const NarrationAudioEncoder::PacketSink &write, const std::function<void(double)> &onProgress,
               const std::atomic<bool> *cancel);

}  // namespace NarrationAudioParts
