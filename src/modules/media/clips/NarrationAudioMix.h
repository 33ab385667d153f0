#pragma once
#include "modules/media/clips/NarrationAudioSource.h"

#include <QString>
#include <memory>
#include <vector>

struct AVAudioFifo;

// The sound streams a narration takes, heard together: each is read into a
// queue of its own, and what all of them have is summed and handed on. A
// single stream goes straight through.
class NarrationAudioMix {
public:
    using Step = NarrationAudioSource::Step;

    ~NarrationAudioMix();
    NarrationAudioMix(const NarrationAudioMix &) = delete;
    NarrationAudioMix &operator=(const NarrationAudioMix &) = delete;

    // Null when a stream can't be opened.
    static std::unique_ptr<NarrationAudioMix> open(const QString &path, const std::vector<int> &streams, int channels,
                                                   const NarrationAudioSource::Pieces &pieces);

    // Reads on and hands what is complete to `sink`; `done` once all of it was.
    Step step(const NarrationAudioSource::Sink &sink);
    // The part read so far, from 0 to 1.
    double progress() const { return m_sources.front()->progress(); }

private:
    NarrationAudioMix() = default;
    int queued(size_t i) const;
    bool handOn(bool all, const NarrationAudioSource::Sink &sink);

    int m_channels = 0;
    std::vector<std::unique_ptr<NarrationAudioSource>> m_sources;
    std::vector<AVAudioFifo *> m_queues;
    std::vector<bool> m_done;
    std::vector<float> m_sum[2], m_part[2];
};
