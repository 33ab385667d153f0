/*
 * Plays interleaved float sound through PulseAudio's blocking simple API. The connection handle is
 * the only state that changes: open() creates it, close() frees it, and the calls in between test
 * it first, so on a closed output a write reports failure, the latency reads as zero and a flush
 * does nothing. The factory at the end hands out an output that is still closed, so open() has to
 * succeed before sound can be written.
 */
#include "platform/AudioOutput.h"

#include <pulse/error.h>
#include <pulse/simple.h>

namespace {

// A short server-side buffer keeps pause, seek and the picture close to
// what is heard; 80 ms still rides out an ordinary scheduling hiccup.
constexpr int kTargetBufferMs = 80;

class PulseAudioOutput : public AudioOutput {
public:
    explicit PulseAudioOutput(QString name) : m_name(std::move(name)) {}
    ~PulseAudioOutput() override { close(); }

    std::expected<void, AudioCaptureError> open() override
    {
        if (m_pa) return {};
        pa_sample_spec spec{};
        spec.format = PA_SAMPLE_FLOAT32LE;
        spec.rate = kAudioSampleRate;
        spec.channels = kAudioChannels;
        // Whole bytes for one millisecond, with the rate divided first. At 48000 Hz in stereo this
        // is 48 * 2 * 4 = 384 bytes, and the 80 ms target comes to 30720.
        const uint32_t bytesPerMs = kAudioSampleRate / 1000 * kAudioChannels * sizeof(float);
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.tlength = kTargetBufferMs * bytesPerMs;
        attr.prebuf = static_cast<uint32_t>(-1);
        attr.minreq = static_cast<uint32_t>(-1);
        attr.fragsize = static_cast<uint32_t>(-1);
        int error = 0;
        const QByteArray name = m_name.toUtf8();
        m_pa = pa_simple_new(nullptr, "Vellumark", PA_STREAM_PLAYBACK, nullptr, name.constData(), &spec, nullptr,
                             &attr, &error);
        if (!m_pa) {
            AudioCaptureError e;
            e.kind = error == PA_ERR_CONNECTIONREFUSED || error == PA_ERR_INVALIDSERVER
                         ? AudioCaptureErrorKind::serverUnavailable
                         : AudioCaptureErrorKind::failed;
            e.description = QString::fromUtf8(pa_strerror(error));
            return std::unexpected(e);
        }
        return {};
    }
    bool isOpen() const override { return m_pa != nullptr; }
    bool write(const float *samples, int frames) override
    {
        if (!m_pa) return false;
        int error = 0;
        // Blocks while the server's buffer is full, which paces the caller. A negative frame count
        // must not get here: the cast would turn it into a huge length.
        return pa_simple_write(m_pa, samples, static_cast<size_t>(frames) * kAudioChannels * sizeof(float), &error) >= 0;
    }
    int64_t latencyNs() override
    {
        if (!m_pa) return 0;
        int error = 0;
        const pa_usec_t usec = pa_simple_get_latency(m_pa, &error);
        // The error value would become a nonsense time once multiplied, so a failed query reads as
        // no latency.
        return usec == static_cast<pa_usec_t>(-1) ? 0 : static_cast<int64_t>(usec) * 1000;
    }
    void flush() override
    {
        int error = 0;
        if (m_pa) pa_simple_flush(m_pa, &error);
    }
    void close() override
    {
        // Freed without draining, so sound still queued is not waited for. The null makes a second
        // close(), such as the destructor's, do nothing.
        if (m_pa) pa_simple_free(m_pa);
        m_pa = nullptr;
    }

private:
    QString m_name;
    pa_simple *m_pa = nullptr;
};

}  // namespace

std::unique_ptr<AudioOutput> makePulseAudioOutput(const QString &name)
{
    return std::make_unique<PulseAudioOutput>(name);
}
