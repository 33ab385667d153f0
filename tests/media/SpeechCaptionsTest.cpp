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
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    static inline QTemporaryDir *dir = nullptr;
    static inline QString talk, quiet, mute;
};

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
        const QString folder = SpeechRecognizer::modelFolder(c.locale);
        EXPECT_EQ(!folder.isEmpty(), c.model);
        if (c.model) {
            EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/en-us.lm.bin")).isFile());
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
    ASSERT_TRUE(GuiStallProbe::runUntil([&] { return outcome.has_value(); }, 120000));
    ASSERT_TRUE(cancelled);
    ASSERT_FALSE(outcome->has_value());
    EXPECT_EQ(outcome->error(), AutoCaptionsError(SubtitleSpeechError::cancelled));
    EXPECT_FALSE(captioner.isRunning());
    EXPECT_TRUE(speechFiles().isEmpty());
}
