// The real program on a machine without FFmpeg: its media module is there,
// the libraries it needs are not. A user who starts a recording is told
// why it can't be made, and the program goes on working.
#include "app_desktop/RecordingRunSetup.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace realprocess;

TEST(RecordingWithoutMedia, StartingARecordingSaysWhichLibrariesAreMissingAndStillCapturesWork)
{
    freshRecordings();
    // Only the program started below looks there: this one opens no module.
    qputenv("VELLUMARK_MODULE_DIR", VELLUMARK_TEST_MODULES_WITHOUT_LIBRARIES);
    RecordingVellumark app;
    ASSERT_TRUE(app.start());
    Input input;
    ASSERT_TRUE(input.ok());

    ASSERT_TRUE(startLeftMonitorRecording(app, input));
    ASSERT_TRUE(waitFor([&] { return !app.startFailures().isEmpty(); })) << "the recording neither began nor failed";
    EXPECT_EQ(app.startFailures().front(),
              QStringLiteral("Recording needs FFmpeg's libraries (libavcodec999…), which are not installed."));
    EXPECT_TRUE(app.began().empty());
    EXPECT_TRUE(recordings().isEmpty()) << "no movie is left behind: " << recordings().join(' ').toStdString();

    // The program is still there and a still capture works.
    ASSERT_TRUE(app.mainWindowShown());
    ASSERT_TRUE(waitForFullscreenShortcut());
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"),
                                                  QStringLiteral("super+shift+7")});
    QImage shot;
    EXPECT_TRUE(waitFor([&] {
        const QStringList pngs = QDir(picturesFolder()).entryList({QStringLiteral("Vellumark-*.png")}, QDir::Files);
        if (pngs.size() == 1) shot = QImage(picturesFolder() + QLatin1Char('/') + pngs[0]);
        return !shot.isNull();
    })) << "the capture shortcut saved no picture after the recording failed";
    EXPECT_EQ(shot.size(), QSize(1920, 1080));
    EXPECT_TRUE(app.mainWindowShown()) << "the program went away";
}
