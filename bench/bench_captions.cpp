// Speech captions: the recogniser on 60 s of espeak-ng speech, its
// real-time factor and word accuracy against the spoken text, beside the
// peer doing the same work: `pocketsphinx_continuous -infile` on the same
// sound (as a 16 kHz mono WAV) with the same acoustic model, language model
// and dictionary, as the command line runs it otherwise. CPU of ours from
// this process's usage, of the peer from its exit, the one going first
// alternating; ratios ours / peer as min / median / max with the load. Run
// it pinned, as the figures are quoted:
//   taskset -c 0,1 build/bench/bench_captions
// The narration export beside the ffmpeg command line is in bench_narration.
#include "BenchMain.h"
#include "BenchPeer.h"
#include "media/SpeechCaptioner.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// The speech loop walks this list in order and starts over, so both recognisers are scored on the
// same text. Spell numbers out, as in "at seven": words() drops digits, so a written 7 would be
// missing from the reference.
const QStringList kSentences{
    QStringLiteral("hello world this is a test of the captions"),
    QStringLiteral("the weather is nice today and the sun is shining"),
    QStringLiteral("please open the file and read the first line"),
    QStringLiteral("we will meet at the station at seven in the morning"),
    QStringLiteral("the children are playing in the garden behind the house"),
    QStringLiteral("turn left at the next corner and walk for two minutes"),
};

// Gives up after 600000 ms, ten minutes. A program that is not installed also ends as false,
// because waitForFinished fails when nothing was started, so callers need no separate check for
// the tools.
bool run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(program, args);
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Reference and recognised text both pass through here, so case and punctuation cannot count as
// errors. Apostrophes stay inside a word: "It's 7 o'clock." gives "it's" and "o'clock".
QStringList words(const QString &text)
{
    return text.toLower().split(QRegularExpression(QStringLiteral("[^a-z']+")), Qt::SkipEmptyParts);
}

// Word accuracy: 1 - (substitutions + deletions + insertions) / reference words.
double wordAccuracy(const QStringList &reference, const QStringList &heard)
{
    // d[i][j] is the fewest edits that turn the first i reference words into the first j heard
    // ones. Row and column 0 stand for an empty side, hence the extra element in both dimensions.
    std::vector<std::vector<int>> d(size_t(reference.size()) + 1, std::vector<int>(size_t(heard.size()) + 1));
    for (size_t i = 0; i <= size_t(reference.size()); ++i) d[i][0] = int(i);
    for (size_t j = 0; j <= size_t(heard.size()); ++j) d[0][j] = int(j);
    for (size_t i = 1; i <= size_t(reference.size()); ++i)
        for (size_t j = 1; j <= size_t(heard.size()); ++j)
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                                d[i - 1][j - 1] + (reference[qsizetype(i - 1)] == heard[qsizetype(j - 1)] ? 0 : 1)});
    // "open the file" heard as "open a file now" costs one substitution and one insertion, so 1 -
    // 2/3 = 0.33. Hearing nothing gives 0, and enough insertions make the result negative. The max
    // keeps an empty reference from dividing by zero.
    return 1.0 - double(d.back().back()) / std::max<qsizetype>(1, reference.size());
}

// The folder is removed with this object, so the sound files last only as long as it does. Empty
// samples mark a fixture that could not be made, even if spoken already holds words.
struct Speech {
    QTemporaryDir dir;
    std::vector<int16_t> samples;
    QStringList spoken;
};

// 60 s of speech: the sentences again and again, a second of silence between.
const Speech &speech()
{
    // Built once, on the first call, and kept until the program exits. A failed build is kept as
    // well and not tried again.
    static Speech s = [] {
        Speech out;
        QStringList parts;
        double length = 0;
        int n = 0;
        // The estimate of 3.5 s a sentence decides the count: after 17 sentences length is 59.5,
        // so an 18th is spoken, and the six sentences come three times over.
        while (length < 60) {
            const QString text = kSentences[n % kSentences.size()];
            const QString wav = out.dir.filePath(QStringLiteral("s%1.wav").arg(n));
            if (!run(QStringLiteral("espeak-ng"), {QStringLiteral("-v"), QStringLiteral("en-us"), QStringLiteral("-s"),
                                                  QStringLiteral("140"), QStringLiteral("-w"), wav, text}))
                return out;
            parts << wav;
            // Appended in the order of parts, which is also the order of the joined sound; word
            // accuracy depends on the two matching.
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
        // The list names files by the temporary folder's path, and "-safe 0" lets the concat
        // reader accept such paths.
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

// The samples as a 16 kHz mono 16-bit WAV.
bool writeWav(const QString &path, const std::vector<int16_t> &samples)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    QDataStream out(&f);
    out.setByteOrder(QDataStream::LittleEndian);
    // Two bytes a sample: 960000 samples, 60 s, make 1920000 bytes. The RIFF size adds 36 for the
    // header fields that follow it.
    const quint32 bytes = quint32(samples.size() * 2);
    // Tags go out raw because streaming a C string with << would put a length in front of it. The
    // casts below fix the width of the numeric fields.
    out.writeRawData("RIFF", 4);
    out << quint32(36 + bytes);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(16000) << quint32(32000) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << bytes;
    for (int16_t v : samples) out << qint16(v);
    return out.status() == QDataStream::Ok;
}

// The words the command line heard: one line of text per utterance.
QStringList peerWords(const QString &outputPath)
{
    QFile f(outputPath);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList heard;
    for (const QString &w : QString::fromUtf8(f.readAll()).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        // Fillers and alternative pronunciations as ours treats them.
        if (w.startsWith(u'<') || w.startsWith(u'[') || w.startsWith(QStringLiteral("++"))) continue;
        // Cuts the variant mark, so "the(2)" counts as "the". words() then applies the same
        // spelling rules as for the reference.
        heard << words(w.section(u'(', 0, 0));
    }
    return heard;
}

void BM_RecognitionOfSpeech(benchmark::State &state)
{
    const Speech &s = speech();
    const auto model = SpeechRecognizer::modelFolder(QLocale(QLocale::English, QLocale::UnitedStates));
    if (s.samples.empty() || !model) {
        state.SkipWithError("no speech fixture or no model");
        return;
    }
    const QString wav = s.dir.filePath(QStringLiteral("speech.wav")), heardFile = s.dir.filePath(QStringLiteral("heard.txt"));
    if (!writeWav(wav, s.samples)) {
        state.SkipWithError("no WAV");
        return;
    }
    const QDir dir(*model);
    const QStringList peerCommand{QStringLiteral("pocketsphinx_continuous"), QStringLiteral("-infile"), wav,
                                  QStringLiteral("-hmm"), dir.filePath(QStringLiteral("en-us")), QStringLiteral("-lm"),
                                  dir.filePath(QStringLiteral("en-us.lm.bin")), QStringLiteral("-dict"),
                                  dir.filePath(QStringLiteral("cmudict-en-us.dict")), QStringLiteral("-logfn"),
                                  QStringLiteral("/dev/null")};
    // Taken from the samples really read rather than the nominal 60 s, so the real-time factor
    // fits the sound used.
    const double seconds = double(s.samples.size()) / 16000;
    double accuracy = 0, peerAccuracy = 0;
    std::vector<double> oursWall, oursCpu, peerWall, peerCpu;
    const double load0 = benchpeer::load1();
    bool oursFirst = true;
    for (auto _ : state) {
        bool heardOk = false;
        const auto runOurs = [&] {
            const double cpu0 = benchpeer::selfCpuSeconds();
            QElapsedTimer timer;
            timer.start();
            const auto heard = SpeechRecognizer::recognize(s.samples, *model);
            // Times are stored before the result is checked, in milliseconds like the peer's, so
            // the vectors stay paired by iteration.
            oursWall.push_back(double(timer.nsecsElapsed()) / 1e6);
            oursCpu.push_back((benchpeer::selfCpuSeconds() - cpu0) * 1000);
            if (!(heardOk = heard.has_value())) return;
            QStringList text;
            for (const auto &w : *heard) text << words(w.text);
            // Overwritten in each iteration: the accuracy reported is the last run's, while the
            // times are summarised over all of them.
            accuracy = wordAccuracy(s.spoken, text);
        };
        benchpeer::Run peer;
        const auto runPeer = [&] {
            peer = benchpeer::runChild(peerCommand, heardFile);
            peerWall.push_back(peer.wallMs);
            peerCpu.push_back(peer.cpuMs);
            peerAccuracy = wordAccuracy(s.spoken, peerWords(heardFile));
        };
        benchpeer::runPair(oursFirst, runOurs, runPeer);
        if (!heardOk || !peer.ok) {
            state.SkipWithError(heardOk ? "pocketsphinx_continuous failed (is it installed?)" : "recognition failed");
            return;
        }
    }
    const double load = (load0 + benchpeer::load1()) / 2;
    state.counters["audio_s"] = seconds;
    // Milliseconds to seconds, then divided by the sound's length: a median of 6000 ms for 60 s
    // gives 0.1, and below 1 is faster than real time.
    state.counters["real_time_factor"] = benchpeer::spread(oursWall).median / 1000.0 / seconds;
    state.counters["word_accuracy"] = accuracy;
    state.counters["peer_word_accuracy"] = peerAccuracy;
    state.counters["cpu_ratio"] = benchpeer::spread(benchpeer::ratios(oursCpu, peerCpu)).median;
    state.counters["load1"] = load;
    std::printf("captions of %.0f s of speech (%lld words), load %.1f: word accuracy ours %.3f, pocketsphinx_continuous %.3f; "
                "ours / peer:\n",
                seconds, static_cast<long long>(s.spoken.size()), load, accuracy, peerAccuracy);
    benchpeer::printSpread("CPU", benchpeer::ratios(oursCpu, peerCpu));
    benchpeer::printSpread("wall", benchpeer::ratios(oursWall, peerWall));
}
// A fixed count, so there are four pairs however long they take. The time the benchmark library
// itself reports spans both recognisers; the separate figures are in the counters and the printed
// lines.
BENCHMARK(BM_RecognitionOfSpeech)->Unit(benchmark::kSecond)->Iterations(4);

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir cache;
    // Set before any benchmark runs, so this process and the programs it starts see an empty cache
    // folder, which is deleted when main returns.
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    return benchmain::runBenchmarks(argc, argv);
}
