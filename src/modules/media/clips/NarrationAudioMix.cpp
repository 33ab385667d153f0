/*
 * Adds several sound streams of one file into a single run of samples. Each step() lets one source
 * decode into its queue, then handOn() sums the amount common to the queues and passes it to the
 * sink. When the sources are done, a last handOn() empties the queues. With one stream there are
 * no queues, and the source feeds the sink directly.
 */
#include "modules/media/clips/NarrationAudioMix.h"

#include <algorithm>

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/samplefmt.h>
}

NarrationAudioMix::~NarrationAudioMix()
{
    for (AVAudioFifo *q : m_queues) av_audio_fifo_free(q);
}

std::unique_ptr<NarrationAudioMix> NarrationAudioMix::open(const QString &path, const std::vector<int> &streams,
                                                           int channels, const NarrationAudioSource::Pieces &pieces)
{
    // step() and progress() use the first source unasked, so a mix has at least one.
    if (streams.empty()) return nullptr;
    std::unique_ptr<NarrationAudioMix> m(new NarrationAudioMix);
    m->m_channels = channels;
    for (const int stream : streams) {
        auto source = NarrationAudioSource::open(path, stream, channels, pieces);
        if (!source) return nullptr;
        m->m_sources.push_back(std::move(source));
        if (streams.size() > 1) {
            // 8192 samples is just the starting size; the queue grows when a write needs more.
            m->m_queues.push_back(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, channels, 8192));
            if (!m->m_queues.back()) return nullptr;
        }
        m->m_done.push_back(false);
    }
    return m;
}

int NarrationAudioMix::queued(size_t i) const
{
    return av_audio_fifo_size(m_queues[i]);
}

NarrationAudioMix::Step NarrationAudioMix::step(const NarrationAudioSource::Sink &sink)
{
    if (m_sources.size() == 1) return m_sources.front()->step(sink);
    // The stream furthest behind reads on, so the queues stay short.
    size_t next = m_sources.size();
    // Ties go to the lower index: with 3000, 1024 and 1024 samples queued, the second stream reads
    // next.
    for (size_t i = 0; i < m_sources.size(); ++i)
        if (!m_done[i] && (next == m_sources.size() || queued(i) < queued(next))) next = i;
    if (next == m_sources.size()) return handOn(true, sink) ? Step::done : Step::failed;
    AVAudioFifo *queue = m_queues[next];
    const Step step = m_sources[next]->step([queue](const float *const *planes, int n) {
        void *data[2] = {const_cast<float *>(planes[0]), const_cast<float *>(planes[1])};
        return av_audio_fifo_write(queue, data, n) == n;
    });
    if (step == Step::failed) return step;
    // Its queue may still hold sound, which later calls to handOn() take.
    if (step == Step::done) m_done[next] = true;
    return handOn(false, sink) ? Step::more : Step::failed;
}

// Hands on what every stream has; at the end, all that is left, a stream
// that came out shorter counting as silent.
bool NarrationAudioMix::handOn(bool all, const NarrationAudioSource::Sink &sink)
{
    int n = all ? 0 : queued(0);
    // Queues of 3000 and 1024 samples give 1024 now, leaving 1976 and 0. With `all` set they would
    // give 3000, the second stream adding nothing to the last 1976.
    for (size_t i = 0; i < m_queues.size(); ++i) n = all ? std::max(n, queued(i)) : std::min(n, queued(i));
    if (n <= 0) return true;
    for (auto &plane : m_sum) plane.assign(size_t(n), 0.0f);
    for (auto &plane : m_part) plane.resize(size_t(n));
    for (AVAudioFifo *queue : m_queues) {
        void *parts[2] = {m_part[0].data(), m_part[1].data()};
        const int got = std::max(0, av_audio_fifo_read(queue, parts, n));
        for (int ch = 0; ch < m_channels; ++ch)
            for (int s = 0; s < got; ++s) m_sum[ch][size_t(s)] += m_part[ch][size_t(s)];
    }
    // These buffers are reused by the next call, so the sink must be finished with them when it
    // returns.
    const float *planes[2] = {m_sum[0].data(), m_sum[1].data()};
    return sink(planes, n);
}
