/*
 * Collects the whole sound of a file in memory as 16-bit mono at 16 kHz. Frames come from
 * SoundDecoding one by one, a resampler converts each onto the end of one growing vector, and a
 * last call with null fetches the resampler's tail.
 */
#include "modules/media/clips/SpeechSamples.h"

#include "modules/media/clips/SoundDecoding.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

namespace SpeechSamples {
namespace {

constexpr int kRate = 16000;

}  // namespace

std::expected<std::vector<int16_t>, SubtitleSpeechError> read(const QString &path, const std::atomic<bool> *cancel)
{
    auto opened = SoundDecoding::open(path);
    if (!opened) return std::unexpected(SubtitleSpeechError::failed);
    SoundDecoding &r = **opened;

    std::vector<int16_t> out;
    const auto convert = [&](AVFrame *in) -> bool {
        // Set up with the first frame, when the decoder knows its output format. A stream that
        // yields no frame leaves swr null and gives an empty result, not an error.
        if (!r.swr) {
            AVChannelLayout mono{};
            av_channel_layout_default(&mono, 1);
            if (swr_alloc_set_opts2(&r.swr, &mono, AV_SAMPLE_FMT_S16, kRate, &r.codec->ch_layout, r.codec->sample_fmt,
                                    r.codec->sample_rate, 0, nullptr) < 0 ||
                swr_init(r.swr) < 0)
                return false;
        }
        // An upper bound with some room to spare; the vector is cut back below to the n samples
        // really written. 1024 samples at 48 kHz come to about 341.
        const int capacity = swr_get_out_samples(r.swr, in ? in->nb_samples : 0) + 32;
        const size_t at = out.size();
        out.resize(at + size_t(capacity));
        uint8_t *dst[1] = {reinterpret_cast<uint8_t *>(out.data() + at)};
        const int n = swr_convert(r.swr, dst, capacity, in ? const_cast<const uint8_t **>(in->extended_data) : nullptr,
                                  in ? in->nb_samples : 0);
        if (n < 0) return false;
        out.resize(at + size_t(n));
        return true;
    };

    for (;;) {
        if (cancel && cancel->load()) return std::unexpected(SubtitleSpeechError::cancelled);
        if (!r.nextFrame()) break;
        if (!convert(r.frame)) return std::unexpected(SubtitleSpeechError::failed);
    }
    if (r.swr && !convert(nullptr)) return std::unexpected(SubtitleSpeechError::failed);
    return out;
}

}  // namespace SpeechSamples
