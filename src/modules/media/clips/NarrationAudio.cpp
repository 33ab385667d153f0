#include "modules/media/clips/NarrationAudio.h"

#include "modules/media/clips/ExportTemporaryFile.h"
#include "modules/media/clips/NarrationAudioSource.h"
#include "modules/media/clips/NarrationAudioWriter.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/samplefmt.h>
}

namespace NarrationAudio {

using ClipAudioExporter::ExportError;
using ClipAudioExporter::kShortestExport;

namespace {

enum class Outcome { written, cancelled, failed };

// Several sound streams heard together: each is read into a queue of its
// own, and what all of them have is summed and written.
class Mix {
public:
    Mix(std::vector<std::unique_ptr<NarrationAudioSource>> sources, NarrationAudioWriter &writer)
        : m_sources(std::move(sources)), m_writer(writer)
    {
        for (size_t i = 0; i < m_sources.size(); ++i) {
            m_queues.push_back(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, writer.channels(), 8192));
            m_done.push_back(false);
        }
    }
    ~Mix()
    {
        for (AVAudioFifo *q : m_queues) av_audio_fifo_free(q);
    }

    bool ready() const { return std::find(m_queues.begin(), m_queues.end(), nullptr) == m_queues.end(); }
    const NarrationAudioSource &first() const { return *m_sources.front(); }

    NarrationAudioSource::Step step()
    {
        // The stream furthest behind reads on, so the queues stay short.
        size_t next = m_sources.size();
        for (size_t i = 0; i < m_sources.size(); ++i)
            if (!m_done[i] && (next == m_sources.size() || size(i) < size(next))) next = i;
        if (next == m_sources.size()) return write(true) ? NarrationAudioSource::Step::done : NarrationAudioSource::Step::failed;
        AVAudioFifo *queue = m_queues[next];
        const auto step = m_sources[next]->step([queue](const float *const *planes, int n) {
            void *data[2] = {const_cast<float *>(planes[0]), const_cast<float *>(planes[1])};
            return av_audio_fifo_write(queue, data, n) == n;
        });
        if (step == NarrationAudioSource::Step::failed) return step;
        if (step == NarrationAudioSource::Step::done) m_done[next] = true;
        return write(false) ? NarrationAudioSource::Step::more : NarrationAudioSource::Step::failed;
    }

private:
    int size(size_t i) const { return av_audio_fifo_size(m_queues[i]); }

    // Writes what every stream has; at the end, all that is left, a stream
    // that came out shorter counting as silent.
    bool write(bool all)
    {
        int n = all ? 0 : size(0);
        for (size_t i = 0; i < m_queues.size(); ++i) n = all ? std::max(n, size(i)) : std::min(n, size(i));
        if (n <= 0) return true;
        const int channels = m_writer.channels();
        for (auto &plane : m_sum) plane.assign(size_t(n), 0.0f);
        for (auto &plane : m_part) plane.resize(size_t(n));
        for (size_t i = 0; i < m_queues.size(); ++i) {
            void *parts[2] = {m_part[0].data(), m_part[1].data()};
            const int got = av_audio_fifo_read(m_queues[i], parts, n);
            for (int ch = 0; ch < channels; ++ch)
                for (int s = 0; s < std::max(got, 0); ++s) m_sum[ch][size_t(s)] += m_part[ch][size_t(s)];
        }
        const float *planes[2] = {m_sum[0].data(), m_sum[1].data()};
        return m_writer.push(planes, n);
    }

    std::vector<std::unique_ptr<NarrationAudioSource>> m_sources;
    NarrationAudioWriter &m_writer;
    std::vector<AVAudioFifo *> m_queues;
    std::vector<bool> m_done;
    std::vector<float> m_sum[2], m_part[2];
};

// Reads the sources through `step` until the sound is written, reporting
// the part read and stopping when `cancel` turns true.
template<typename StepFn>
Outcome readAll(const StepFn &step, const NarrationAudioSource &paced, const std::function<void(double)> &onProgress,
                const std::atomic<bool> *cancel)
{
    double reported = 0;
    for (;;) {
        if (cancel && cancel->load()) return Outcome::cancelled;
        const auto result = step();
        if (result == NarrationAudioSource::Step::failed) return Outcome::failed;
        if (result == NarrationAudioSource::Step::done) return Outcome::written;
        if (const double part = paced.progress(); onProgress && part >= reported + 0.01) {
            reported = std::min(part, 1.0);
            onProgress(0.05 + 0.85 * reported);
        }
    }
}

}  // namespace

std::expected<void, ExportError> exportM4A(const QString &source, const QString &destination, const ClipProject &project,
                                           const std::function<void(double)> &onProgress, const std::atomic<bool> *cancel)
{
    std::vector<NarrationAudioSource::Stream> streams = NarrationAudioSource::soundStreams(source);
    if (streams.empty()) return std::unexpected(ExportError::noAudioTrack);
    std::vector<ClipProject::Segment> segments = project.keptSegments();
    if (segments.empty()) return std::unexpected(ExportError::tooShort);
    if (segments.size() == 1 && segments[0].end - segments[0].start < kShortestExport)
        segments[0].end = segments[0].start + kShortestExport;
    // One span is the whole file's sound, every stream heard together;
    // spliced spans take the first stream alone.
    if (segments.size() > 1) streams.resize(1);
    // Mono sources give a mono narration: a second channel would only
    // repeat the first, at twice the encoding work.
    const bool mono = std::all_of(streams.begin(), streams.end(), [](const auto &s) { return s.channels == 1; });
    const int channels = mono ? 1 : 2;

    NarrationAudioSource::Pieces pieces;
    for (const auto &s : segments) {
        const long long from = std::llround(s.start * NarrationAudioWriter::kSampleRate);
        const long long to = std::llround(s.end * NarrationAudioWriter::kSampleRate);
        if (to - from <= std::llround(0.001 * NarrationAudioWriter::kSampleRate)) break;
        pieces.emplace_back(from, to);
    }
    if (pieces.empty()) return std::unexpected(ExportError::tooShort);
    if (onProgress) onProgress(0.05);

    std::vector<std::unique_ptr<NarrationAudioSource>> sources;
    for (const auto &s : streams) {
        auto opened = NarrationAudioSource::open(source, s.index, channels, pieces);
        if (!opened) return std::unexpected(ExportError::exportFailed);
        sources.push_back(std::move(opened));
    }

    // A full disk is named as such; the temporary file goes either way.
    const auto failure = [](const AnyCaptureError &error) {
        return std::unexpected(isDiskFullError(error) ? ExportError::diskFull : ExportError::exportFailed);
    };
    auto temporary = ExportTemporaryFile::create(destination);
    if (!temporary) return failure(exportWriteFailure(temporary.error()));
    auto writer = NarrationAudioWriter::open(temporary->path(), channels);
    if (!writer) return failure(exportWriteFailure(writer.error()));

    Outcome outcome;
    if (sources.size() == 1) {
        NarrationAudioSource &only = *sources.front();
        const NarrationAudioSource::Sink sink = [w = writer->get()](const float *const *planes, int n) {
            return w->push(planes, n);
        };
        outcome = readAll([&] { return only.step(sink); }, only, onProgress, cancel);
    } else {
        Mix mix(std::move(sources), **writer);
        if (!mix.ready()) return std::unexpected(ExportError::exportFailed);
        outcome = readAll([&] { return mix.step(); }, mix.first(), onProgress, cancel);
    }
    if (outcome == Outcome::cancelled) return std::unexpected(ExportError::cancelled);
    if (outcome == Outcome::failed || !(*writer)->finish()) {
        const int fileError = (*writer)->fileError();
        if (fileError) return failure(exportWriteFailure(fileError));
        return std::unexpected(ExportError::exportFailed);
    }
    if (cancel && cancel->load()) return std::unexpected(ExportError::cancelled);
    if (auto delivered = temporary->deliver(); !delivered) return failure(exportWriteFailure(delivered.error()));
    if (onProgress) onProgress(1.0);
    return {};
}

}  // namespace NarrationAudio
