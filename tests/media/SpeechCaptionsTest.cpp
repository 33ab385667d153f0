// Speech captions on the real recogniser, from movies with espeak-ng speech.
#include "SpeechFixtures.h"
#include "common/GuiStallProbe.h"
#include "media/NarrationExport.h"
#include "media/SpeechCaptioner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kFirst = QStringLiteral("hello world this is a test of the captions");
const QString kSecond = QStringLiteral("the weather is nice today and the sun is shining");

QSet<QString> wordsOf(const QString &text)
{
    QSet<QString> out;
    for (const QString &w : text.toLower().split(QRegularExpression(QStringLiteral("[^a-z']+")), Qt::SkipEmptyParts))
        out.insert(w);
    return out;
}

ClipProject project(const QString &source, double duration, double trimIn, double trimOut,
                    std::vector<std::pair<double, double>> cuts = {})
{
    ClipProject p = ClipProject::make(source, 15, duration);
    p.trimIn = trimIn;
    p.trimOut = trimOut;
    p.normalize();
    for (auto [a, b] : cuts) p.addCutout(a, b);
    return p;
}

QStringList speechFiles()
{
    return QDir(ClipAudioExporter::speechAudioFolder())
        .entryList({QStringLiteral("vellumark-asr-*")}, QDir::Files | QDir::Hidden);
}

const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

struct SpeechCaptions : ::testing::Test {
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        qputenv("XDG_CACHE_HOME", dir->filePath(QStringLiteral("cache")).toUtf8());
        // Speech at 11 s and 16 s of a 22 s movie; silence everywhere else.
        talk = dir->filePath(QStringLiteral("talk.mov"));
        if (!speechfixtures::speechMovie(talk, 22, {{11, kFirst}, {16, kSecond}})) talk.clear();
        quiet = dir->filePath(QStringLiteral("quiet.mov"));
        if (!speechfixtures::speechMovie(quiet, 4, {})) quiet.clear();
        mute = dir->filePath(QStringLiteral("mute.mp4"));
        if (!speechfixtures::speechMovie(mute, 3, {}, false)) mute.clear();
        // Seven sentences spread over a minute: heard as several utterances.
        minute = dir->filePath(QStringLiteral("minute.mov"));
        if (!speechfixtures::speechMovie(minute, 60, kMinuteLines, true, &minuteSpoken)) minute.clear();
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    static inline QTemporaryDir *dir = nullptr;
    static inline QString talk, quiet, mute, minute;
    static inline std::vector<std::pair<double, double>> minuteSpoken;
    static inline const std::vector<speechfixtures::Line> kMinuteLines{
        {1.5, QStringLiteral("the quick brown fox jumps over the lazy dog")},
        {9.0, QStringLiteral("please call me when you get home tonight")},
        {17.0, QStringLiteral("seven people will meet at the station")},
        {24.5, QStringLiteral("the weather is nice today and the sun is shining")},
        {32.0, QStringLiteral("she sells sea shells by the sea shore")},
        {40.5, QStringLiteral("hello world this is a test of the captions")},
        {49.0, QStringLiteral("thank you very much for watching this video")},
    };
};

// Every cue lies on one of the `kept` sentences' voiced spans, and each of
// those sentences is covered from its first to its last sound, both within
// half a second — the recogniser may miss a short first or last word, while a
// misplaced trim or cut moves cues by seconds; no cue lands anywhere else (a
// removed sentence, the silence).
void expectCuesOnTheSpeech(const std::vector<SubtitleCue> &cues, const std::vector<std::pair<double, double>> &kept)
{
    constexpr double kSlack = 0.5;
    testing::Message heard;
    for (const SubtitleCue &c : cues) heard << "\n  " << c.start << "–" << c.end << " s: " << c.text.toStdString();
    SCOPED_TRACE(testing::Message() << "the cues:" << heard);
    std::vector<std::vector<const SubtitleCue *>> bySentence(kept.size());
    for (const SubtitleCue &c : cues) {
        const auto on = std::find_if(kept.begin(), kept.end(), [&](const auto &span) {
            return c.start >= span.first - kSlack && c.end <= span.second + kSlack;
        });
        if (on == kept.end()) {
            ADD_FAILURE() << "cue \"" << c.text.toStdString() << "\" at " << c.start << "–" << c.end
                          << " s lies on no spoken sentence";
            continue;
        }
        bySentence[size_t(on - kept.begin())].push_back(&c);
    }
    for (size_t i = 0; i < kept.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "sentence spoken " << kept[i].first << "–" << kept[i].second << " s");
        const auto &mine = bySentence[i];
        ASSERT_FALSE(mine.empty()) << "no cue for it";
        double first = mine.front()->start, last = mine.front()->end;
        for (const SubtitleCue *c : mine) {
            first = std::min(first, c->start);
            last = std::max(last, c->end);
        }
        EXPECT_NEAR(first, kept[i].first, kSlack);
        EXPECT_NEAR(last, kept[i].second, kSlack);
    }
}

}  // namespace

// A clip trimmed to start at 10 s: cues in order, on the source's time line
// (the first speech at 11 s), holding the spoken words; no file left behind.
TEST_F(SpeechCaptions, TrimmedClipGivesSourceTimedCuesOfTheSpokenWords)
{
    ASSERT_FALSE(talk.isEmpty());
    std::vector<double> progress;
    const auto result = autoCaptions(talk, project(talk, 22, 10, 22), kEnglish, [&](double v) { progress.push_back(v); });
    ASSERT_TRUE(result.has_value());
    const auto &cues = result->cues;
    ASSERT_GE(cues.size(), 2u);
    QSet<QString> heard;
    for (size_t i = 0; i < cues.size(); ++i) {
        EXPECT_GE(cues[i].start, 10.0);
        EXPECT_GE(cues[i].end, cues[i].start);
        EXPECT_LE(cues[i].end, 22.0);
        if (i) {
            EXPECT_GE(cues[i].start, cues[i - 1].start);
        }
        heard += wordsOf(cues[i].text);
    }
    EXPECT_NEAR(cues.front().start, 11.0, 0.8) << "recognised times are moved by the trim";
    const QSet<QString> spoken = wordsOf(kFirst) + wordsOf(kSecond);
    EXPECT_GE((heard & spoken).size(), 4) << heard.values().join(QLatin1Char(' ')).toStdString();
    // The second sentence starts a new cue (a pause of seconds lies between).
    EXPECT_TRUE(std::any_of(cues.begin(), cues.end(), [](const SubtitleCue &c) { return c.start > 15.5; }));
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_GT(progress.back(), 0.95);
    EXPECT_TRUE(speechFiles().isEmpty());
}

// A cut before the speech: the recognised words land after the cut-out part
// on the source's time line, not where they are in the shortened sound.
TEST_F(SpeechCaptions, CutsMapBackOntoTheSource)
{
    ASSERT_FALSE(talk.isEmpty());
    const auto result = autoCaptions(talk, project(talk, 22, 8, 22, {{9, 10.5}}), kEnglish);
    ASSERT_TRUE(result.has_value());
    ASSERT_FALSE(result->cues.empty());
    EXPECT_NEAR(result->cues.front().start, 11.0, 0.8);
    for (const auto &c : result->cues) EXPECT_FALSE(c.start > 9.0 && c.start < 10.5) << c.start;
    EXPECT_TRUE(speechFiles().isEmpty());
}

// A minute of speech: the cues keep their sentences' times all the way
// through, not only in the first utterance the recogniser hears, on the
// whole clip and on a trimmed one with a sentence cut out.
TEST_F(SpeechCaptions, CuesKeepTheirTimesOverAMinuteWholeTrimmedAndCut)
{
    ASSERT_FALSE(minute.isEmpty());
    ASSERT_EQ(minuteSpoken.size(), kMinuteLines.size());
    const auto keptOf = [&](double from, double to, std::pair<double, double> cut) {
        std::vector<std::pair<double, double>> kept;
        for (const auto &span : minuteSpoken) {
            if (span.first >= from && span.second <= to && (span.second <= cut.first || span.first >= cut.second))
                kept.push_back(span);
        }
        return kept;
    };
    // The trim starts and the cut lies in silence: the third sentence is cut
    // out whole, the first trimmed away.
    const std::pair<double, double> cut{15.5, 23.0};
    ASSERT_LT(minuteSpoken[1].second, cut.first);
    ASSERT_GT(minuteSpoken[2].first, cut.first);
    ASSERT_LT(minuteSpoken[2].second, cut.second);
    ASSERT_GT(minuteSpoken[3].first, cut.second);
    ASSERT_LT(minuteSpoken[0].second, 7.0);
    struct Case {
        const char *name;
        ClipProject project;
        std::vector<std::pair<double, double>> kept;
    };
    const std::vector<Case> cases{
        {"whole clip", project(minute, 60, 0, 60), keptOf(0, 60, {60, 60})},
        {"trimmed and cut", project(minute, 60, 7, 60, {cut}), keptOf(7, 60, cut)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = autoCaptions(minute, c.project, kEnglish);
        ASSERT_TRUE(result.has_value());
        expectCuesOnTheSpeech(result->cues, c.kept);
    }
}

// Every way a run fails says why, and none leaves a temporary file.
TEST_F(SpeechCaptions, FailuresSayWhyAndLeaveNoFile)
{
    ASSERT_FALSE(talk.isEmpty());
    ASSERT_FALSE(quiet.isEmpty());
    ASSERT_FALSE(mute.isEmpty());
    struct Case {
        const char *name;
        QString source;
        ClipProject project;
        QLocale locale;
        AutoCaptionsError error;
    };
    const std::vector<Case> cases{
        {"silence", quiet, project(quiet, 4, 0, 4), kEnglish, SubtitleSpeechError::noSpeech},
        {"no sound stream", mute, project(mute, 3, 0, 3), kEnglish, ClipAudioExporter::ExportError::noAudioTrack},
        {"everything cut", talk, project(talk, 22, 10, 14, {{9, 15}}), kEnglish, ClipAudioExporter::ExportError::tooShort},
        {"German", talk, project(talk, 22, 10, 22), QLocale(QLocale::German, QLocale::Germany),
         SubtitleSpeechError::recognizerUnavailable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = autoCaptions(c.source, c.project, c.locale);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), c.error);
        EXPECT_TRUE(speechFiles().isEmpty());
    }
    // The failure texts the status line shows.
    EXPECT_EQ(autoCaptionsFailureText(ClipAudioExporter::ExportError::noAudioTrack),
              QStringLiteral("This clip has no audio track to caption."));
    EXPECT_EQ(narrationExportFailureText(ClipAudioExporter::ExportError::noAudioTrack),
              QStringLiteral("This clip has no audio track to export"));
    EXPECT_EQ(autoCaptionsFailureText(ClipAudioExporter::ExportError::tooShort), QStringLiteral("Trimmed range is too short"));
}

// A recogniser pointed at a model that isn't there says the model is
// missing, naming it, not that the language has no recogniser.
TEST(SpeechRecognizerModel, AMissingModelIsNamedAsSuch)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    EXPECT_EQ(SpeechRecognizer::modelFolder(kEnglish, empty.path()).error(), SubtitleSpeechError::modelMissing);
    EXPECT_EQ(SpeechRecognizer::modelFolder(QLocale::c(), empty.filePath(QStringLiteral("gone"))).error(),
              SubtitleSpeechError::modelMissing);
    EXPECT_EQ(SpeechRecognizer::modelFolder(QLocale(QLocale::German, QLocale::Germany), empty.path()).error(),
              SubtitleSpeechError::recognizerUnavailable);

    // Half a model (the dictionary gone) and a damaged one are no better.
    const auto installed = SpeechRecognizer::modelFolder(kEnglish);
    ASSERT_TRUE(installed.has_value());
    const QDir half(empty.filePath(QStringLiteral("en-us")));
    ASSERT_TRUE(QDir().mkpath(half.filePath(QStringLiteral("en-us"))));
    ASSERT_TRUE(QFile::copy(QDir(*installed).filePath(QStringLiteral("en-us.lm.bin")), half.filePath(QStringLiteral("en-us.lm.bin"))));
    const std::vector<int16_t> sound(16000, 0);
    EXPECT_EQ(SpeechRecognizer::recognize(sound, half.path()).error(), SubtitleSpeechError::modelMissing);
    EXPECT_EQ(SpeechRecognizer::recognize(sound, empty.filePath(QStringLiteral("nowhere"))).error(),
              SubtitleSpeechError::modelMissing);
    QFile dict(half.filePath(QStringLiteral("cmudict-en-us.dict")));
    ASSERT_TRUE(dict.open(QIODevice::WriteOnly));
    dict.close();
    EXPECT_EQ(SpeechRecognizer::recognize(sound, half.path()).error(), SubtitleSpeechError::modelMissing)
        << "an acoustic model folder with nothing in it can't be loaded";

    const QString text = autoCaptionsFailureText(SubtitleSpeechError::modelMissing);
    EXPECT_TRUE(text.contains(QStringLiteral("speech model"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("pocketsphinx-en-us"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("your language"))) << text.toStdString();
}

// Only English has a model; the "C" locale of a bare desktop speaks English.
TEST(SpeechRecognizerModel, OnlyEnglishHasAModel)
{
    struct Case {
        QLocale locale;
        bool model;
    };
    for (const Case &c : {Case{kEnglish, true}, Case{QLocale(QLocale::English, QLocale::UnitedKingdom), true},
                          Case{QLocale::c(), true}, Case{QLocale(QLocale::French, QLocale::France), false},
                          Case{QLocale(QLocale::Japanese, QLocale::Japan), false}}) {
        SCOPED_TRACE(c.locale.name().toStdString());
        const auto folder = SpeechRecognizer::modelFolder(c.locale);
        EXPECT_EQ(folder.has_value(), c.model);
        if (c.model) {
            EXPECT_TRUE(QFileInfo(*folder + QStringLiteral("/en-us.lm.bin")).isFile());
        } else {
            EXPECT_EQ(folder.error(), SubtitleSpeechError::recognizerUnavailable);
        }
    }
}

// Cancelling during recognition ends the run with no cues and removes its
// file; the worker reports on the GUI thread.
TEST_F(SpeechCaptions, CancelLeavesNoCuesAndNoFile)
{
    ASSERT_FALSE(talk.isEmpty());
    SpeechCaptioner captioner;
    std::optional<SpeechCaptioner::Result> outcome;
    bool cancelled = false;
    QObject::connect(&captioner, &SpeechCaptioner::progressed, [&](double v) {
        // Recognition has begun: the temporary file exists now.
        if (v > 0.2 && !cancelled) {
            cancelled = true;
            EXPECT_EQ(speechFiles().size(), 1);
            captioner.cancel();
        }
    });
    ASSERT_TRUE(captioner.start(talk, project(talk, 22, 0, 22), kEnglish,
                                [&](const SpeechCaptioner::Result &r) { outcome = r; }));
    EXPECT_FALSE(captioner.start(talk, project(talk, 22, 0, 22), kEnglish, {})) << "one run at a time";
    ASSERT_TRUE(GuiStallProbe::runUntil([&] { return outcome.has_value(); }));
    ASSERT_TRUE(cancelled);
    ASSERT_FALSE(outcome->has_value());
    EXPECT_EQ(outcome->error(), AutoCaptionsError(SubtitleSpeechError::cancelled));
    EXPECT_FALSE(captioner.isRunning());
    EXPECT_TRUE(speechFiles().isEmpty());
}
