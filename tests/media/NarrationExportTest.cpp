// The narration export: the kept segments' sound, end to end, as an M4A.
#include "MediaFixtures.h"
#include "SpeechFixtures.h"
#include "common/GuiStallProbe.h"
#include "common/SmallDisk.h"
#include "common/StateWait.h"
#include "media/NarrationExportJob.h"
#include "media/NarrationExport.h"
#include "media/SpeechCaptioner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <sched.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

// An exported file decoded back as a player does: each channel's samples,
// and the length its own timestamps give (the first sample's time to the end
// of the last), after the encoder's priming is skipped.
struct Decoded {
    int channels = 0;
    int sampleRate = 0;
    double seconds = 0;
    std::vector<std::vector<float>> planes;

    // The strength of a tone in a channel over [from, to) seconds: its
    // amplitude, found by correlating with the tone.
    double amplitude(int channel, double frequency, double from, double to) const
    {
        const auto &x = planes.at(size_t(channel));
        const size_t a = size_t(from * sampleRate), b = std::min(x.size(), size_t(to * sampleRate));
        double re = 0, im = 0;
        for (size_t i = a; i < b; ++i) {
            const double phase = 2 * M_PI * frequency * double(i) / sampleRate;
            re += x[i] * std::cos(phase);
            im += x[i] * std::sin(phase);
        }
        return b > a ? 2 * std::hypot(re, im) / double(b - a) : 0;
    }
};

Decoded decode(const QString &path)
{
    Decoded d;
    AVFormatContext *format = nullptr;
    if (avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) return d;
    const AVCodec *codec = nullptr;
    const int index = avformat_find_stream_info(format, nullptr) >= 0
                          ? av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0)
                          : -1;
    AVCodecContext *context = index >= 0 ? avcodec_alloc_context3(codec) : nullptr;
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    if (context && avcodec_parameters_to_context(context, format->streams[index]->codecpar) >= 0 &&
        avcodec_open2(context, codec, nullptr) >= 0 && context->sample_fmt == AV_SAMPLE_FMT_FLTP) {
        const AVRational base = format->streams[index]->time_base;
        d.channels = context->ch_layout.nb_channels;
        d.sampleRate = context->sample_rate;
        d.planes.resize(size_t(d.channels));
        int64_t first = AV_NOPTS_VALUE, end = 0;
        const auto drain = [&] {
            while (avcodec_receive_frame(context, frame) == 0) {
                if (first == AV_NOPTS_VALUE) first = frame->pts;
                end = frame->pts + av_rescale_q(frame->nb_samples, AVRational{1, d.sampleRate}, base);
                for (int ch = 0; ch < d.channels; ++ch) {
                    const auto *data = reinterpret_cast<const float *>(frame->extended_data[ch]);
                    d.planes[size_t(ch)].insert(d.planes[size_t(ch)].end(), data, data + frame->nb_samples);
                }
            }
        };
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == index && avcodec_send_packet(context, packet) >= 0) drain();
            av_packet_unref(packet);
        }
        avcodec_send_packet(context, nullptr);
        drain();
        if (first != AV_NOPTS_VALUE) d.seconds = double(end - first) * av_q2d(base);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&format);
    return d;
}

// The pitch of a stretch of 16 kHz mono sound, from its zero crossings.
double pitch(const std::vector<int16_t> &samples, double from, double to)
{
    const auto a = size_t(from * 16000), b = std::min(samples.size(), size_t(to * 16000));
    int crossings = 0;
    for (size_t i = a + 1; i < b; ++i)
        if ((samples[i - 1] < 0) != (samples[i] < 0)) ++crossings;
    return b > a ? crossings / 2.0 / (double(b - a) / 16000) : 0;
}

double durationOf(const QString &path)
{
    return fixtures::ffprobe(path, QStringLiteral("format=duration")).toDouble();
}

ClipProject project(const QString &source, double duration, double trimIn, double trimOut,
                    std::vector<std::pair<double, double>> cuts = {})
{
    ClipProject p = ClipProject::make(source, 30, duration);
    p.trimIn = trimIn;
    p.trimOut = trimOut;
    p.normalize();
    for (auto [a, b] : cuts) p.addCutout(a, b);
    return p;
}

struct NarrationExport : ::testing::Test {
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        qputenv("XDG_CACHE_HOME", dir->filePath(QStringLiteral("cache")).toUtf8());
        // Pitch 300 Hz until 2 s, 600 Hz until 5 s, 900 Hz after: which part
        // of the source a stretch of the export came from is heard.
        tones = dir->filePath(QStringLiteral("tones.mov"));
        if (!speechfixtures::toneMovie(tones, 10, {{0, 300}, {2, 600}, {5, 900}})) tones.clear();
        silent = dir->filePath(QStringLiteral("silent.mp4"));
        if (!speechfixtures::speechMovie(silent, 4, {}, false)) silent.clear();
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    static inline QTemporaryDir *dir = nullptr;
    static inline QString tones;
    static inline QString silent;
};

}  // namespace

// Each edit exports exactly its kept sound: the length, AAC in an M4A, and
// (for the cut) source 5 s following source 2 s directly.
TEST_F(NarrationExport, WritesTheKeptSegmentsEndToEnd)
{
    ASSERT_FALSE(tones.isEmpty());
    struct Case {
        const char *name;
        ClipProject project;
        double seconds;
    };
    const std::vector<Case> cases{
        {"cut 2 s to 5 s", project(tones, 10, 0, 10, {{2, 5}}), 7},
        {"trim 3 s to 7 s", project(tones, 10, 3, 7), 4},
        {"a 0.02 s span", project(tones, 10, 4, 4.02), ClipAudioExporter::kShortestExport},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = dir->filePath(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('_')) + ".m4a");
        ASSERT_TRUE(ClipAudioExporter::exportM4A(tones, out, c.project).has_value());
        // Within one AAC frame (1024 samples at 48 kHz).
        EXPECT_NEAR(durationOf(out), c.seconds, 0.022);
        EXPECT_EQ(fixtures::ffprobe(out, QStringLiteral("stream=codec_name"), QStringLiteral("a")), QStringLiteral("aac"));
        EXPECT_EQ(fixtures::ffprobe(out, QStringLiteral("format_tags=major_brand")), QStringLiteral("M4A"));
        EXPECT_TRUE(fixtures::ffprobe(out, QStringLiteral("stream=codec_type"), QStringLiteral("v")).isEmpty());
    }
    const QString cut = dir->filePath(QStringLiteral("cut_2_s_to_5_s.m4a"));
    const auto samples = SpeechRecognizer::readSamples(cut);
    ASSERT_TRUE(samples.has_value());
    EXPECT_NEAR(pitch(*samples, 0.5, 1.9), 300, 15);
    EXPECT_NEAR(pitch(*samples, 2.1, 3.5), 900, 15) << "the cut's 600 Hz must not be heard";
    const auto trimmed = SpeechRecognizer::readSamples(dir->filePath(QStringLiteral("trim_3_s_to_7_s.m4a")));
    ASSERT_TRUE(trimmed.has_value());
    EXPECT_NEAR(pitch(*trimmed, 0.2, 1.8), 600, 15);
    EXPECT_NEAR(pitch(*trimmed, 2.2, 3.8), 900, 15);
}

// The narration has as many channels as its sound needs: mono when every
// sound stream it takes is mono, stereo as soon as one is stereo. A clip
// exported whole hears all its sound streams together; spliced, only the
// first. Decoded back, each tone is where it was, at its level.
TEST_F(NarrationExport, WritesMonoOnlyWhenEverySoundItTakesIsMono)
{
    const auto movie = [&](const QString &name, const QStringList &sounds) {
        QStringList args{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                         QStringLiteral("color=c=gray:s=64x64:r=10:d=4")};
        QStringList maps{QStringLiteral("-map"), QStringLiteral("0:v")};
        for (int i = 0; i < sounds.size(); ++i) {
            args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                 << QStringLiteral("aevalsrc=%1:s=48000:d=4").arg(sounds[i]);
            maps << QStringLiteral("-map") << QStringLiteral("%1:a").arg(i + 1);
        }
        const QString path = dir->filePath(name);
        const bool made = fixtures::ffmpeg(args + maps + QStringList{QStringLiteral("-c:v"), QStringLiteral("libx264"),
                                                                     QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                                                                     QStringLiteral("-c:a"), QStringLiteral("aac"), path});
        return made ? path : QString();
    };
    const QString tone440 = QStringLiteral("0.5*sin(2*PI*440*t)");
    const QString mono = movie(QStringLiteral("mono.mov"), {tone440});
    // Left 440 Hz, right 660 Hz.
    const QString stereo = movie(QStringLiteral("stereo.mov"), {tone440 + QStringLiteral("|0.5*sin(2*PI*660*t)")});
    // A mono 440 Hz stream, then a stereo one with 880 Hz on the right only.
    const QString both = movie(QStringLiteral("both.mov"), {tone440, QStringLiteral("0|0.5*sin(2*PI*880*t)")});
    ASSERT_FALSE(mono.isEmpty());
    ASSERT_FALSE(stereo.isEmpty());
    ASSERT_FALSE(both.isEmpty());

    struct Heard {
        int channel;
        double frequency;
        double low, high;  // the amplitude it must have
    };
    struct Case {
        const char *name;
        QString source;
        ClipProject project;
        int channels;
        double seconds;
        std::vector<Heard> heard;
    };
    const double absent = 0.02;
    const std::vector<Case> cases{
        {"mono source", mono, project(mono, 4, 0, 4), 1, 4, {{0, 440, 0.45, 0.55}}},
        {"stereo source", stereo, project(stereo, 4, 0, 4), 2, 4,
         {{0, 440, 0.45, 0.55}, {0, 660, 0, absent}, {1, 660, 0.45, 0.55}, {1, 440, 0, absent}}},
        {"mono and stereo streams", both, project(both, 4, 0, 4), 2, 4,
         {{0, 440, 0.3, 0.55}, {1, 440, 0.3, 0.55}, {0, 880, 0, absent}, {1, 880, 0.45, 0.55}}},
        {"mono and stereo streams, spliced", both, project(both, 4, 0, 4, {{1, 2}}), 1, 3,
         {{0, 440, 0.45, 0.55}, {0, 880, 0, absent}}},
        {"mono source, spliced", mono, project(mono, 4, 0.5, 4, {{1, 2}}), 1, 2.5, {{0, 440, 0.45, 0.55}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = dir->filePath(QStringLiteral("channels.m4a"));
        ASSERT_TRUE(ClipAudioExporter::exportM4A(c.source, out, c.project).has_value());
        EXPECT_EQ(fixtures::ffprobe(out, QStringLiteral("stream=channels"), QStringLiteral("a")).toInt(), c.channels);
        const Decoded d = decode(out);
        ASSERT_EQ(d.channels, c.channels);
        EXPECT_EQ(d.sampleRate, 48000);
        EXPECT_NEAR(d.seconds, c.seconds, 0.022);
        EXPECT_NEAR(double(d.planes[0].size()) / 48000, c.seconds, 0.022);
        for (const Heard &h : c.heard) {
            SCOPED_TRACE(QStringLiteral("%1 Hz in channel %2").arg(h.frequency).arg(h.channel).toStdString());
            // Away from the ends and the splice, whose edges smear a tone.
            const double a = d.amplitude(h.channel, h.frequency, 0.1, c.seconds - 0.1);
            EXPECT_GE(a, h.low);
            EXPECT_LE(a, h.high);
        }
    }
}

// A long narration is encoded in parts at once. Where the parts meet the
// sound is as whole as anywhere: decoded, it is as close to one encoder's
// file of the same sound (the ffmpeg command line's, same settings) at the
// seams as elsewhere, sound that switches on and off included.
TEST_F(NarrationExport, PartsEncodedAtOnceMeetWithoutASeam)
{
    cpu_set_t set;
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    if (CPU_COUNT(&set) < 2) GTEST_SKIP() << "one processor: the narration is encoded in one part";
    const QString source = dir->filePath(QStringLiteral("long-gated.mov"));
    ASSERT_TRUE(fixtures::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                  QStringLiteral("aevalsrc=0.4*sin(2*PI*440*t)*lt(mod(t\\,0.37)\\,0.25)+"
                                                 "0.2*sin(2*PI*1250*t):s=48000:d=64"),
                                  QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"),
                                  QStringLiteral("256k"), source}));
    const QString ours = dir->filePath(QStringLiteral("parts.m4a"));
    const QString one = dir->filePath(QStringLiteral("one-encoder.m4a"));
    ASSERT_TRUE(ClipAudioExporter::exportM4A(source, ours, project(source, 64, 0, 64)).has_value());
    ASSERT_TRUE(fixtures::ffmpeg({QStringLiteral("-i"), source, QStringLiteral("-c:a"), QStringLiteral("aac"),
                                  QStringLiteral("-b:a"), QStringLiteral("128k"), QStringLiteral("-ac"), QStringLiteral("1"),
                                  QStringLiteral("-ar"), QStringLiteral("48000"), one}));
    const Decoded a = decode(ours), b = decode(one);
    ASSERT_EQ(a.channels, 1);
    ASSERT_EQ(b.channels, 1);
    EXPECT_NEAR(a.seconds, 64, 0.022);
    const size_t blocks = std::min(a.planes[0].size(), b.planes[0].size()) / 1024;
    std::vector<double> differences;
    for (size_t k = 0; k < blocks; ++k) {
        double sum = 0;
        for (size_t i = k * 1024; i < (k + 1) * 1024; ++i) sum += std::pow(a.planes[0][i] - b.planes[0][i], 2);
        differences.push_back(std::sqrt(sum / 1024));
    }
    // A seam whose frames don't fit together leaves the overlap's aliasing
    // in the sound, about as loud as the sound itself (0.3); two encodings
    // of the same sound differ by far less.
    const auto worst = std::max_element(differences.begin(), differences.end());
    EXPECT_LT(*worst, 0.03) << "at " << double(worst - differences.begin()) * 1024 / 48000 << " s";
}

// Cut in several places and encoded in parts, a long narration still has
// each kept stretch of the source in its place.
TEST_F(NarrationExport, ALongSplicedNarrationKeepsEachStretchInPlace)
{
    const QString source = dir->filePath(QStringLiteral("long-tones.mov"));
    ASSERT_TRUE(speechfixtures::toneMovie(source, 70, {{0, 300}, {20, 600}, {40, 900}, {60, 1200}}));
    const QString out = dir->filePath(QStringLiteral("long-spliced.m4a"));
    // Kept: 0-15 (300 Hz), 25-45 (600 Hz, then 900 Hz from 40), 50-70 (900 Hz, 1200 Hz from 60).
    ASSERT_TRUE(ClipAudioExporter::exportM4A(source, out, project(source, 70, 0, 70, {{15, 25}, {45, 50}})).has_value());
    const Decoded d = decode(out);
    ASSERT_EQ(d.channels, 1);
    EXPECT_NEAR(d.seconds, 55, 0.022);
    struct Stretch {
        double from, to, frequency;
    };
    for (const Stretch &s : std::vector<Stretch>{{0.2, 14.8, 300}, {15.2, 29.8, 600}, {30.2, 34.8, 900},
                                                 {35.2, 44.8, 900}, {45.2, 54.8, 1200}}) {
        SCOPED_TRACE(QStringLiteral("%1 s to %2 s").arg(s.from).arg(s.to).toStdString());
        EXPECT_NEAR(d.amplitude(0, s.frequency, s.from, s.to), 0.5, 0.05);
    }
}

// Sound that must be resampled (22.05 kHz, as speech synthesis writes it)
// keeps its place to the millisecond: bursts of tone start in the narration
// where the trim and the cut put them.
TEST_F(NarrationExport, ResampledSoundKeepsItsPlace)
{
    const QString source = dir->filePath(QStringLiteral("bursts.mov"));
    ASSERT_TRUE(fixtures::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                  QStringLiteral("aevalsrc=0.5*sin(2*PI*500*t)*(between(t\\,2\\,2.5)+between(t\\,8\\,8.5)):"
                                                 "s=22050:d=10"),
                                  QStringLiteral("-c:a"), QStringLiteral("aac"), source}));
    const QString out = dir->filePath(QStringLiteral("bursts.m4a"));
    ASSERT_TRUE(ClipAudioExporter::exportM4A(source, out, project(source, 10, 1, 10, {{4, 6}})).has_value());
    const Decoded d = decode(out);
    ASSERT_EQ(d.channels, 1);
    EXPECT_NEAR(d.seconds, 7, 0.022);
    std::vector<double> onsets;
    size_t quietSince = 0;
    for (size_t i = 0; i < d.planes[0].size(); ++i) {
        if (std::abs(d.planes[0][i]) < 0.05) continue;
        if (i - quietSince > 4800) onsets.push_back(double(i) / 48000);
        quietSince = i;
    }
    ASSERT_EQ(onsets.size(), 2u);
    EXPECT_NEAR(onsets[0], 1.0, 0.002);
    EXPECT_NEAR(onsets[1], 5.0, 0.002);
}

// A failed export leaves what was at the destination as it was and nothing
// beside it: no sound stream, and cuts that remove the whole trim range
// (whose removed sound must not be exported instead).
TEST_F(NarrationExport, FailuresWriteNothing)
{
    ASSERT_FALSE(tones.isEmpty());
    ASSERT_FALSE(silent.isEmpty());
    struct Case {
        const char *name;
        QString source;
        ClipProject project;
        ClipAudioExporter::ExportError error;
    };
    const std::vector<Case> cases{
        {"no sound stream", silent, project(silent, 4, 0, 4), ClipAudioExporter::ExportError::noAudioTrack},
        {"everything cut", tones, project(tones, 10, 2, 6, {{1, 7}}), ClipAudioExporter::ExportError::tooShort},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir out;
        const QString fresh = out.filePath(QStringLiteral("fresh.m4a"));
        const QString kept = out.filePath(QStringLiteral("kept.m4a"));
        {
            QFile f(kept);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("earlier narration");
        }
        for (const QString &destination : {fresh, kept}) {
            const auto result = ClipAudioExporter::exportM4A(c.source, destination, c.project);
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error(), c.error);
        }
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("kept.m4a")});
        QFile f(kept);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("earlier narration"));
    }
}

// Exporting over an existing file replaces it; progress goes from 0.05,
// rising as the sound is read, to 1.
TEST_F(NarrationExport, ReplacesTheDestinationAndReportsProgress)
{
    ASSERT_FALSE(tones.isEmpty());
    const QString out = dir->filePath(QStringLiteral("replaced.m4a"));
    {
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(5000, 'x'));
    }
    std::mutex lock;
    std::vector<double> seen;
    ASSERT_TRUE(ClipAudioExporter::exportM4A(tones, out, project(tones, 10, 1, 3), [&](double v) {
        const std::lock_guard guard(lock);
        seen.push_back(v);
    }));
    ASSERT_GE(seen.size(), 10u) << "progress never moved while the sound was read";
    EXPECT_EQ(seen.front(), 0.05);
    EXPECT_EQ(seen.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GT(seen[seen.size() - 2], 0.8);
    EXPECT_NEAR(durationOf(out), 2, 0.06);
}

// Speech runs each get their own private file, named as housekeeping knows.
TEST_F(NarrationExport, SpeechAudioGoesToItsOwnPrivateFile)
{
    ASSERT_FALSE(tones.isEmpty());
    const auto first = ClipAudioExporter::exportSpeechAudio(tones, project(tones, 10, 0, 2));
    const auto second = ClipAudioExporter::exportSpeechAudio(tones, project(tones, 10, 0, 2));
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(*first, *second);
    for (const QString &path : {*first, *second}) {
        const QFileInfo info(path);
        EXPECT_EQ(info.absolutePath(), ClipAudioExporter::speechAudioFolder());
        EXPECT_TRUE(info.fileName().startsWith(QStringLiteral("vellumark-asr-")));
        EXPECT_EQ(info.suffix(), QStringLiteral("m4a"));
        EXPECT_TRUE(info.absolutePath().startsWith(dir->path())) << "never outside the private temporary folder";
        EXPECT_NEAR(durationOf(path), 2, 0.06);
        QFile::remove(path);
    }
}

// A full disk fails the narration export, and the speech captions' copy of
// the sound, as a full disk, said plainly; no partial file is left.
TEST_F(NarrationExport, AFullDiskIsNamedAndLeavesNoPartialFile)
{
    ASSERT_FALSE(tones.isEmpty());
    const QString folder = dir->filePath(QStringLiteral("small"));
    // 10 s of AAC take about 160 KB.
    SmallDisk disk(folder, 64 * 1024);
    ASSERT_TRUE(disk.mounted()) << disk.skipReason().toStdString();
    const auto result = ClipAudioExporter::exportM4A(tones, folder + QStringLiteral("/narration.m4a"), project(tones, 10, 0, 10));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), ClipAudioExporter::ExportError::diskFull);
    EXPECT_TRUE(narrationExportFailureText(result.error()).startsWith(QStringLiteral("The disk is full — ")))
        << narrationExportFailureText(result.error()).toStdString();
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << QDir(folder).entryList(QDir::Files | QDir::Hidden).join(QLatin1Char(' ')).toStdString();

    // Auto captions write their copy of the sound in the private temporary folder.
    ASSERT_TRUE(QDir().mkpath(ClipAudioExporter::speechAudioFolder()));
    SmallDisk speechDisk(ClipAudioExporter::speechAudioFolder(), 64 * 1024);
    ASSERT_TRUE(speechDisk.mounted()) << speechDisk.skipReason().toStdString();
    const auto captions = autoCaptions(tones, project(tones, 10, 0, 10), QLocale(QLocale::English, QLocale::UnitedStates));
    ASSERT_FALSE(captions.has_value());
    const QString text = autoCaptionsFailureText(captions.error());
    EXPECT_TRUE(text.startsWith(QStringLiteral("The disk is full — "))) << text.toStdString();
    EXPECT_TRUE(QDir(ClipAudioExporter::speechAudioFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// The editor's narration export runs as a job: cancelling it, or dropping
// it (the editor going as the application quits), stops it while the sound
// is read, at once, and leaves the destination as it was and no file beside it.
TEST_F(NarrationExport, CancellingOrDroppingTheJobStopsItAndLeavesNothing)
{
    // Ten minutes of sound: reading it takes far longer than cancelling.
    const QString longSource = dir->filePath(QStringLiteral("long.mp4"));
    ASSERT_TRUE(fixtures::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                  QStringLiteral("color=c=gray:s=64x64:r=1:d=600"), QStringLiteral("-f"),
                                  QStringLiteral("lavfi"), QStringLiteral("-i"),
                                  QStringLiteral("sine=frequency=440:sample_rate=48000:duration=600"),
                                  QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                                  QStringLiteral("ultrafast"), QStringLiteral("-c:a"), QStringLiteral("aac"), longSource}));
    for (const bool drop : {false, true}) {
        SCOPED_TRACE(drop ? "dropped" : "cancelled");
        QTemporaryDir out;
        const QString destination = out.filePath(QStringLiteral("narration.m4a"));
        {
            QFile f(destination);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("earlier narration");
        }
        auto job = std::make_unique<NarrationExportJob>(longSource, destination, project(longSource, 600, 0, 600));
        QSignalSpy finished(job.get(), &NarrationExportJob::finished);
        std::vector<double> progress;
        QObject::connect(job.get(), &NarrationExportJob::progressed, [&](double v) { progress.push_back(v); });
        job->start();
        // Progress has moved past the start: the sound is being read.
        ASSERT_TRUE(GuiStallProbe::runUntil([&] { return (!progress.empty() && progress.back() > 0.06) || !finished.isEmpty(); }));
        ASSERT_TRUE(finished.isEmpty()) << "the export ended before it could be cancelled";
        if (drop) {
            job.reset();
        } else {
            job->cancel();
            ASSERT_TRUE(finished.wait(statewait::untilItHolds()));
            EXPECT_FALSE(finished.at(0).at(0).toBool());
            ASSERT_TRUE(job->error());
            EXPECT_EQ(*job->error(), ClipAudioExporter::ExportError::cancelled);
            EXPECT_EQ(narrationExportFailureText(*job->error()), QStringLiteral("Export audio cancelled"));
        }
        EXPECT_LT(progress.back(), 0.9);
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("narration.m4a")});
        QFile f(destination);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("earlier narration"));
    }
}
