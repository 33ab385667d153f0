// A new recording's name never shares its stem with another file of the
// folder, since its sidecars are found by stem alone; and the bubble's
// project written at stop follows the recording settings.
#include "shared/WebcamPiPEditProject.h"
#include "recording/RecordingConfig.h"
#include "recording/RecordingFileName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Puts empty files into temporary folders and checks which path a new recording gets beside them,
// then checks the project built from a set of recording settings. A stem counts as taken whatever
// extension follows it, and the number added to the name rises from 2 until a stem is free. The
// last test touches no files: it fills a RecordingConfig, partly with odd values, and compares the
// resulting project and its single keyframe field by field.
TEST(RecordingStem, FirstFreeNameHasAStemNoFileUses)
{
    const QDateTime moment(QDate(2026, 3, 4), QTime(5, 6, 7));
    const QString name = recordingFileName(QStringLiteral("Clip"), moment);
    ASSERT_EQ(name, QStringLiteral("Clip.mp4"));
    struct Case {
        std::vector<const char *> present;
        const char *expected;
    };
    const Case cases[] = {
        {{}, "Clip.mp4"},
        {{"Clip.mov"}, "Clip-2.mp4"},               // another extension takes the stem
        {{"Clip.mp4"}, "Clip-2.mp4"},
        {{"Clip.mov", "Clip-2.gif"}, "Clip-3.mp4"},
        {{"Clip"}, "Clip-2.mp4"},                   // no extension at all
        {{"Clip-webcam.mp4", "Clip-pip.json"}, "Clip.mp4"},  // a left-over sidecar is no recording
        {{"Clip.tar.gz", "Clipper.mov"}, "Clip.mp4"},         // other stems
    };
    for (const Case &c : cases) {
        // Each case gets its own folder, so files made for one case cannot take stems in the next.
        QTemporaryDir dir;
        // Opening for writing creates the file, and the unnamed QFile closes it again at the end
        // of the statement, leaving it empty on disk.
        for (const char *f : c.present) QFile(dir.filePath(QString::fromUtf8(f))).open(QIODevice::WriteOnly);
        const QString out = recordingOutputPath(dir.path(), QStringLiteral("Clip"), moment);
        EXPECT_EQ(QFileInfo(out).fileName(), QString::fromUtf8(c.expected)) << c.present.size();
        EXPECT_EQ(QFileInfo(out).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    }
}

TEST(RecordingStem, StemsWithPatternCharactersAreMatchedLiterally)
{
    QTemporaryDir dir;
    QFile(dir.filePath(QStringLiteral("Take [1].mov"))).open(QIODevice::WriteOnly);
    QFile(dir.filePath(QStringLiteral("Take 1.mov"))).open(QIODevice::WriteOnly);
    // Read as a wildcard, "[1]" would match "Take 1.mov" and miss the file that really has the
    // brackets.
    EXPECT_TRUE(stemTaken(dir.path(), dir.filePath(QStringLiteral("Take [1].mp4"))));
    EXPECT_FALSE(stemTaken(dir.path(), dir.filePath(QStringLiteral("Take [2].mp4"))));
    // As a wildcard, "?" would match the "1" of "Take 1.mov" and wrongly report the stem as taken.
    EXPECT_FALSE(stemTaken(dir.path(), dir.filePath(QStringLiteral("Take ?.mp4"))));
}

TEST(PiPProjectFromSettings, CopiesTheLookAndPlacesOneKeyframe)
{
    RecordingConfig c;
    c.webcamShape = QStringLiteral("circle");
    c.webcamBackground = QStringLiteral("sparkles");  // unknown texts survive as text
    c.webcamBackgroundColorHex = QStringLiteral("112233");
    c.webcamBlurRadius = 20;
    c.webcamOpacity = 0.7;
    c.webcamBorderWidth = -3;  // kept as set
    c.webcamMirror = false;
    c.webcamCorner = QStringLiteral("topLeading");
    c.webcamSize = QStringLiteral("large");
    // Unlike the border width, which stays at -3, a negative margin is raised: -5 arrives in the
    // keyframe as 0.
    c.webcamMargin = -5;
    const WebcamPiPEditProject p = WebcamPiPEditProject::fromRecordingConfig(c);
    EXPECT_TRUE(p.editable);
    EXPECT_EQ(p.shape, QStringLiteral("circle"));
    EXPECT_EQ(p.background, QStringLiteral("sparkles"));
    EXPECT_EQ(p.backgroundColorHex, QStringLiteral("112233"));
    EXPECT_EQ(p.blurRadius, 20);
    EXPECT_EQ(p.opacity, 0.7);
    EXPECT_EQ(p.borderWidth, -3);
    EXPECT_EQ(p.borderColorHex, QStringLiteral("FFFFFF"));
    EXPECT_EQ(p.borderStyle, QStringLiteral("solid"));
    EXPECT_FALSE(p.mirror);
    // Stops the test here if the count is wrong, since front() on an empty vector is undefined.
    ASSERT_EQ(p.keyframes.size(), 1u);
    const WebcamPiPKeyframe &k = p.keyframes.front();
    EXPECT_FALSE(k.id.isNull());
    EXPECT_EQ(k.time, 0);
    EXPECT_EQ(k.corner, QStringLiteral("topLeading"));
    EXPECT_EQ(k.size, QStringLiteral("large"));
    EXPECT_EQ(k.margin, 0);
    EXPECT_FALSE(k.normalizedX || k.shape || k.hidden || k.opacity);
    EXPECT_NE(WebcamPiPEditProject::fromRecordingConfig(c).keyframes.front().id, k.id) << "a new id each time";
}

}  // namespace
