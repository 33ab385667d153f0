#include "modules/speech/SpeechRecognition.h"

#include "shared/SpeechModel.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <cstdio>
#include <mutex>

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

namespace {

constexpr int kRate = 16000;  // what the samples handed in are
constexpr int kFrame = kRate / 100;  // 10 ms, the recogniser's frame
// Long stretches are heard as several utterances, cut at a quiet frame: the
// recogniser's search grows with the utterance.
constexpr int kUtteranceAfter = 12 * kRate;
constexpr int kUtteranceMost = 25 * kRate;
constexpr double kQuietRms = 200;

// The silence and filler tokens of the model, and the sentence marks.
bool isFiller(const QString &word)
{
    return word.isEmpty() || word.startsWith(QLatin1Char('<')) || word.startsWith(QLatin1Char('[')) ||
           word.startsWith(QStringLiteral("++"));
}

// "read(2)" is the second pronunciation of "read".
QString plainWord(QString word)
{
    if (word.endsWith(QLatin1Char(')'))) {
        const qsizetype open = word.lastIndexOf(QLatin1Char('('));
        if (open > 0) word.truncate(open);
    }
    return word;
}

double rms(const int16_t *samples, int count)
{
    double sum = 0;
    for (int i = 0; i < count; ++i) sum += double(samples[i]) * samples[i];
    return count > 0 ? std::sqrt(sum / count) : 0;
}

}  // namespace

namespace SpeechRecognition {

std::expected<std::vector<TimedWord>, SubtitleSpeechError>
recognize(const std::vector<int16_t> &samples, const QString &modelFolder, const std::function<void(double)> &onProgress,
          const std::atomic<bool> *cancel)
{
    if (!isCompleteSpeechModel(modelFolder)) return std::unexpected(SubtitleSpeechError::modelMissing);
    {
        // The library's log is process-wide and talks a lot.
        static std::once_flag quiet;
        std::call_once(quiet, [] { err_set_logfp(nullptr); });
    }
    const QDir dir(modelFolder);
    const QByteArray hmm = QFile::encodeName(dir.filePath(QStringLiteral("en-us")));
    const QByteArray lm = QFile::encodeName(dir.filePath(QStringLiteral("en-us.lm.bin")));
    const QByteArray dict = QFile::encodeName(dir.filePath(QStringLiteral("cmudict-en-us.dict")));
    // Every frame is kept, so a word's frame numbers are its time in the audio.
    cmd_ln_t *config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm", lm.constData(), "-dict",
                                   dict.constData(), "-remove_silence", "no", "-samprate", "16000", nullptr);
    if (!config) return std::unexpected(SubtitleSpeechError::failed);
    // The files are there; one the recogniser can't load is damaged or
    // unreadable, which is a model missing as far as the user can mend it.
    ps_decoder_t *ps = ps_init(config);
    if (!ps) {
        cmd_ln_free_r(config);
        return std::unexpected(SubtitleSpeechError::modelMissing);
    }
    struct Free {
        ps_decoder_t *ps;
        cmd_ln_t *config;
        ~Free()
        {
            ps_free(ps);
            cmd_ln_free_r(config);
        }
    } free{ps, config};
    const int frameRate = std::max(1, int(cmd_ln_int32_r(config, "-frate")));

    std::vector<TimedWord> words;
    const auto collect = [&](size_t offset) {
        for (ps_seg_t *seg = ps_seg_iter(ps); seg; seg = ps_seg_next(seg)) {
            const QString word = plainWord(QString::fromUtf8(ps_seg_word(seg)));
            if (isFiller(word)) continue;
            int sf = 0, ef = 0;
            ps_seg_frames(seg, &sf, &ef);
            const double start = double(offset) / kRate + double(sf) / frameRate;
            words.push_back({start, std::max(0.0, double(ef - sf + 1) / frameRate), word});
        }
    };

    const size_t total = samples.size();
    size_t position = 0;
    while (position < total) {
        // Each utterance is a stream of its own: without that the recogniser
        // keeps counting frames from the first utterance on, and a word's
        // frame would hold the utterance's offset a second time.
        if (ps_start_stream(ps) < 0 || ps_start_utt(ps) < 0) return std::unexpected(SubtitleSpeechError::failed);
        const size_t begin = position;
        int quiet = 0;
        while (position < total) {
            if (cancel && cancel->load()) {
                ps_end_utt(ps);
                return std::unexpected(SubtitleSpeechError::cancelled);
            }
            const int n = int(std::min<size_t>(kFrame * 10, total - position));
            if (ps_process_raw(ps, samples.data() + position, size_t(n), FALSE, FALSE) < 0) {
                ps_end_utt(ps);
                return std::unexpected(SubtitleSpeechError::failed);
            }
            // The last 10 ms fed decide whether this is a quiet place to cut.
            const int tail = std::min(n, kFrame);
            quiet = rms(samples.data() + position + n - tail, tail) < kQuietRms ? quiet + 1 : 0;
            position += size_t(n);
            if (onProgress) onProgress(double(position) / double(total));
            const size_t length = position - begin;
            if ((length >= size_t(kUtteranceAfter) && quiet >= 2) || length >= size_t(kUtteranceMost)) break;
        }
        if (ps_end_utt(ps) < 0) return std::unexpected(SubtitleSpeechError::failed);
        collect(begin);
    }
    return words;
}

}  // namespace SpeechRecognition
