// Speech captions: the recogniser's real-time factor on 60 s of espeak-ng
// speech with its word accuracy against the spoken text. The narration export
// beside the ffmpeg command line is in bench_narration.
#include "media/SpeechCaptioner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

const QStringList kSentences{
    QStringLiteral("hello world this is a test of the captions"),
    QStringLiteral("the weather is nice today and the sun is shining"),
    QStringLiteral("please open the file and read the first line"),
    QStringLiteral("we will meet at the station at seven in the morning"),
    QStringLiteral("the children are playing in the garden behind the house"),
    QStringLiteral("turn left at the next corner and walk for two minutes"),
};

bool run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(program, args);
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QStringList words(const QString &text)
{
    return text.toLower().split(QRegularExpression(QStringLiteral("[^a-z']+")), Qt::SkipEmptyParts);
}

// Word accuracy: 1 - (substitutions + deletions + insertions) / reference words.
double wordAccuracy(const QStringList &reference, const QStringList &heard)
{
    std::vector<std::vector<int>> d(size_t(reference.size()) + 1, std::vector<int>(size_t(heard.size()) + 1));
    for (size_t i = 0; i <= size_t(reference.size()); ++i) d[i][0] = int(i);
    for (size_t j = 0; j <= size_t(heard.size()); ++j) d[0][j] = int(j);
    for (size_t i = 1; i <= size_t(reference.size()); ++i)
        for (size_t j = 1; j <= size_t(heard.size()); ++j)
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                                d[i - 1][j - 1] + (reference[qsizetype(i - 1)] == heard[qsizetype(j - 1)] ? 0 : 1)});
    return 1.0 - double(d.back().back()) / std::max<qsizetype>(1, reference.size());
}

struct Speech {
    QTemporaryDir dir;
    std::vector<int16_t> samples;
    QStringList spoken;
};

// 60 s of speech: the sentences again and again, a second of silence between.
const Speech &speech()
{
    static Speech s = [] {
        Speech out;
        QStringList parts;
        double length = 0;
        int n = 0;
        while (length < 60) {
            const QString text = kSentences[n % kSentences.size()];
            const QString wav = out.dir.filePath(QStringLiteral("s%1.wav").arg(n));
            if (!run(QStringLiteral("espeak-ng"), {QStringLiteral("-v"), QStringLiteral("en-us"), QStringLiteral("-s"),
                                                  QStringLiteral("140"), QStringLiteral("-w"), wav, text}))
                return out;
            parts << wav;
            out.spoken << words(text);
            length += 3.5;  // about a sentence and its pause; trimmed to 60 s below
            ++n;
        }
        QString list;
        for (const QString &p : parts) list += QStringLiteral("file '%1'\n").arg(p);
        QFile listFile(out.dir.filePath(QStringLiteral("list.txt")));
        if (!listFile.open(QIODevice::WriteOnly)) return out;
        listFile.write(list.toUtf8());
        listFile.close();
        const QString movie = out.dir.filePath(QStringLiteral("speech.m4a"));
        if (!run(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                            QStringLiteral("-f"), QStringLiteral("concat"), QStringLiteral("-safe"),
                                            QStringLiteral("0"), QStringLiteral("-i"), listFile.fileName(),
                                            QStringLiteral("-af"), QStringLiteral("apad=pad_dur=1"),
                                            QStringLiteral("-c:a"), QStringLiteral("aac"), movie}))
            return out;
        if (auto read = SpeechRecognizer::readSamples(movie)) out.samples = std::move(*read);
        return out;
    }();
    return s;
}

void BM_RecognitionOfSpeech(benchmark::State &state)
{
    const Speech &s = speech();
    const auto model = SpeechRecognizer::modelFolder(QLocale(QLocale::English, QLocale::UnitedStates));
    if (s.samples.empty() || !model) {
        state.SkipWithError("no speech fixture or no model");
        return;
    }
    const double seconds = double(s.samples.size()) / 16000;
    double accuracy = 0;
    QElapsedTimer timer;
    qint64 elapsed = 0;
    for (auto _ : state) {
        timer.start();
        const auto heard = SpeechRecognizer::recognize(s.samples, *model);
        elapsed += timer.elapsed();
        if (!heard) {
            state.SkipWithError("recognition failed");
            return;
        }
        QStringList text;
        for (const auto &w : *heard) text << words(w.text);
        accuracy = wordAccuracy(s.spoken, text);
    }
    state.counters["audio_s"] = seconds;
    state.counters["real_time_factor"] = double(elapsed) / 1000.0 / double(state.iterations()) / seconds;
    state.counters["word_accuracy"] = accuracy;
}
BENCHMARK(BM_RecognitionOfSpeech)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
