#include "platform/AudioCapture.h"
#include "platform/pulse/PulseRecordStream.h"
#include "platform/Log.h"

#include <pulse/def.h>
#include <pulse/error.h>

#include <atomic>
#include <cmath>
#include <ctime>
#include <thread>

int64_t monotonicNowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

namespace {

constexpr int kChunkFrames = 480;  // 10 ms
// A measured time this much later than the sample-count time means samples
// were lost (or the clock jumped): the timeline is re-anchored.
constexpr int64_t kLostSamplesNs = 1'000'000'000;
// A source reporting more latency than this may deliver in large blocks.
constexpr int64_t kBurstLatencyNs = 200'000'000;
constexpr int64_t kMaxPendingNs = 100'000'000;

AudioCaptureError errorFromPulse(int code)
{
    AudioCaptureError e;
    e.description = QString::fromUtf8(pa_strerror(code));
    switch (code) {
    case PA_ERR_CONNECTIONREFUSED:
    case PA_ERR_CONNECTIONTERMINATED:
    case PA_ERR_INVALIDSERVER:
        e.kind = AudioCaptureErrorKind::serverUnavailable;
        break;
    case PA_ERR_NOENTITY:
        e.kind = AudioCaptureErrorKind::noDevice;
        break;
    default:
        e.kind = AudioCaptureErrorKind::failed;
    }
    return e;
}

class PulseAudioCapture : public AudioCapture {
public:
    PulseAudioCapture(AudioSourceKind kind, std::optional<QString> device) : m_kind(kind), m_device(std::move(device)) {}
    ~PulseAudioCapture() override { stop(); }

    std::expected<void, AudioCaptureError> start(ChunkHandler onChunk, FailureHandler onFailure) override
    {
        if (m_thread.joinable()) return {};
        pa_sample_spec spec{};
        spec.format = PA_SAMPLE_FLOAT32LE;
        spec.rate = kAudioSampleRate;
        spec.channels = kAudioChannels;
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.tlength = static_cast<uint32_t>(-1);
        attr.prebuf = static_cast<uint32_t>(-1);
        attr.minreq = static_cast<uint32_t>(-1);
        attr.fragsize = kChunkFrames * kAudioChannels * sizeof(float);
        QByteArray device;
        if (m_kind == AudioSourceKind::systemAudio)
            device = "@DEFAULT_MONITOR@";
        else if (m_device)
            device = m_device->toUtf8();
        if (const auto error = m_stream.open(device.isEmpty() ? nullptr : device.constData(),
                                             m_kind == AudioSourceKind::systemAudio ? "System audio" : "Microphone", spec,
                                             attr))
            return std::unexpected(errorFromPulse(*error));
        m_stop = false;
        m_thread = std::thread([this, onChunk = std::move(onChunk), onFailure = std::move(onFailure)] {
            run(onChunk, onFailure);
        });
        return {};
    }

    void stop() override
    {
        // The capture thread may be waiting for sound that never comes: the
        // wait ends here, so stopping never hangs on a silent source.
        m_stop = true;
        m_stream.interrupt();
        if (m_thread.joinable()) m_thread.join();
        m_stream.close();
    }

private:
    void run(const ChunkHandler &onChunk, const FailureHandler &onFailure)
    {
        // Blocks are timed by counting samples from an anchor on the
        // monotonic clock, so scheduling jitter never reaches the timeline.
        //
        // The anchor: a read time bounds the capture time from above. The
        // server's latency figure says how old the first block is, but it
        // is only believed when the data bears it out: a source that hands
        // over seconds at once has that much sound ready to read at once,
        // while a live source (a monitor, whose figure follows its sink)
        // has not.
        const int64_t chunkNs = static_cast<int64_t>(kChunkFrames) * 1000000000LL / kAudioSampleRate;
        std::vector<AudioChunk> pending;
        int64_t firstReadNs = 0;
        int64_t firstLatencyNs = 0;
        int64_t lastReadNs = 0;
        int64_t anchorNs = 0;
        int64_t framesSinceAnchor = 0;
        bool anchored = false;
        auto deliver = [&](AudioChunk &&chunk) {
            chunk.captureTimeNs = anchorNs + framesSinceAnchor * 1000000000LL / kAudioSampleRate;
            framesSinceAnchor += kChunkFrames;
            if (onChunk) onChunk(std::move(chunk));
        };
        while (!m_stop) {
            AudioChunk chunk;
            chunk.samples.resize(kChunkFrames * kAudioChannels);
            int error = 0;
            bool waited = false;
            const auto read = m_stream.read(chunk.samples.data(), chunk.samples.size() * sizeof(float), error, waited);
            if (read != PulseRecordStream::Read::ok) {
                if (read == PulseRecordStream::Read::failed && !m_stop && onFailure) onFailure(errorFromPulse(error));
                return;
            }
            const int64_t now = monotonicNowNs();
            const int64_t latency = m_stream.latencyUs() * 1000;
            if (!anchored) {
                if (pending.empty()) {
                    firstReadNs = now;
                    firstLatencyNs = latency;
                } else if (waited || static_cast<int64_t>(pending.size()) * chunkNs >= std::max(firstLatencyNs, kMaxPendingNs)) {
                    const int64_t ready = static_cast<int64_t>(pending.size()) * chunkNs;
                    if (firstLatencyNs > kBurstLatencyNs && ready >= firstLatencyNs / 2)
                        anchorNs = firstReadNs - firstLatencyNs - chunkNs;
                    else
                        anchorNs = lastReadNs - ready;  // the last ready block ended as it was read
                    anchored = true;
                    qCInfo(lcRecording, "sound timed from its first block, %.3f s before it was read (%zu blocks read before the source made us wait, "
                                        "the server said %.3f s)",
                           (firstReadNs - anchorNs) / 1e9, pending.size(), firstLatencyNs / 1e9);
                    for (auto &p : pending) deliver(std::move(p));
                    pending.clear();
                }
                lastReadNs = now;
                if (!anchored) {
                    pending.push_back(std::move(chunk));
                    continue;
                }
            }
            const int64_t measured = now - chunkNs;
            const int64_t counted = anchorNs + framesSinceAnchor * 1000000000LL / kAudioSampleRate;
            if (measured - latency - counted > kLostSamplesNs) {
                // Far more time passed than sound came: samples were lost.
                qCWarning(lcRecording, "the sound source lost %.3f s of samples; later sound is timed from now",
                          (measured - latency - counted) / 1e9);
                anchorNs = measured;
                framesSinceAnchor = 0;
            } else if (measured < counted) {
                // A read can only come late, never early: the anchor was
                // taken late and moves back.
                anchorNs -= counted - measured;
            }
            deliver(std::move(chunk));
        }
    }

    AudioSourceKind m_kind;
    std::optional<QString> m_device;
    PulseRecordStream m_stream;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace

std::unique_ptr<AudioCapture> makePulseAudioCapture(AudioSourceKind kind, const std::optional<QString> &device)
{
    return std::make_unique<PulseAudioCapture>(kind, device);
}
