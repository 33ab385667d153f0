// The camera in the real program, with the test pattern in place of a
// camera: placed after recording (camera movie, editable project, preview
// panel off the recorded monitor, the clip editor after stop) and burned in
// (the bubble in the recorded frames where the settings put it).
#include "app_desktop/CameraRunDriver.h"
#include "app_desktop/DisplayPickerProbe.h"
#include "app_desktop/RecordingRunSetup.h"
#include "common/MovieFrames.h"
#include "shared/WebcamPiPEditProject.h"
#include "shared/FileOps.h"
#include "platform/SettingsStore.h"
#include "recording/RecordingConfig.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <array>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;
using realprocess::picturesFolder;
using realprocess::historyItems;
using realprocess::waitFor;

void storeCameraSettings(const char *placement, bool livePreview)
{
    realprocess::storeRecordingConfig([&](RecordingConfig &c) {
        c.webcamEnabled = true;
        c.webcamPlacement = QString::fromUtf8(placement);
        c.webcamLivePreview = livePreview;
        c.webcamBorderWidth = 0;
    });
}

// The share of a patch's pixels in strong colour: the test pattern is
// colourful, the test desktop's screen is not.
double colourShare(const QImage &image, QRect patch)
{
    int strong = 0, all = 0;
    for (int y = patch.top(); y <= patch.bottom(); ++y)
        for (int x = patch.left(); x <= patch.right(); ++x, ++all)
            if (image.pixelColor(x, y).hsvSaturation() > 110 && image.pixelColor(x, y).value() > 60) ++strong;
    return all ? double(strong) / all : 0;
}

// What is on screen in a root rectangle, grabbed by ffmpeg.
QImage grabScreen(const QRect &r)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("grab.png"));
    QProcess::execute("ffmpeg", {"-v", "error", "-y", "-f", "x11grab", "-video_size",
                                 QStringLiteral("%1x%2").arg(r.width()).arg(r.height()), "-i",
                                 QString::fromLocal8Bit(qgetenv("DISPLAY")) + QStringLiteral("+%1,%2").arg(r.x()).arg(r.y()),
                                 "-frames:v", "1", png});
    return QImage(png);
}

// How many of twelve hue ranges hold a good number of strongly coloured
// pixels: the test pattern has many hues, the program's own look one accent.
int hueCount(const QImage &image)
{
    std::array<int, 12> buckets{};
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            if (c.hsvSaturation() > 150 && c.value() > 90 && c.hsvHue() >= 0) ++buckets[size_t(c.hsvHue() / 30)];
        }
    return int(std::count_if(buckets.begin(), buckets.end(), [](int n) { return n > 30; }));
}

// The mean difference of two pictures' grey levels over a patch.
double meanDifference(const QImage &a, const QImage &b, QRect patch)
{
    double sum = 0;
    int n = 0;
    for (int y = patch.top(); y <= patch.bottom(); y += 2)
        for (int x = patch.left(); x <= patch.right(); x += 2, ++n) sum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
    return n ? sum / n : 0;
}

struct CameraRealProcess : ::testing::Test {
    void SetUp() override
    {
        QDir(picturesFolder()).removeRecursively();
        QFile::remove(realprocess::historyFile());
    }
    // Records the left monitor for a while, as a user does, and returns the
    // file; `beforeStop` looks at the screen once the time has passed.
    QString recordOnce(camerarun::CameraVellumark &app, realprocess::Input &input, std::chrono::milliseconds time,
                       const std::function<void()> &beforeStop = {})
    {
        if (auto begun = realprocess::beginLeftMonitorRecording(app, input); !begun) {
            ADD_FAILURE() << begun.message();
            return {};
        }
        std::this_thread::sleep_for(time);  // lets time pass
        if (beforeStop) beforeStop();
        EXPECT_TRUE(realprocess::stopRecordingInto(1));
        if (historyItems().isEmpty() || app.stopped().empty()) return {};
        return realprocess::historyFilePath(0);
    }
    // The movie plays from the end of the countdown to the moment of the
    // stop, and the history lists that length.
    static void expectCoversTheRecording(const camerarun::CameraVellumark &app, double movieSeconds)
    {
        EXPECT_TRUE(realprocess::coversRecording(movieSeconds, app.began().front(), app.stopped().front()));
        EXPECT_NEAR(historyItems()[0].toObject().value("durationSeconds").toDouble(), movieSeconds, 0.01);
    }
};

TEST_F(CameraRealProcess, PlacedAfterRecordingWritesTheCameraMovieAndAnEditableProject)
{
    storeCameraSettings("afterRecording", true);
    camerarun::CameraVellumark app;
    ASSERT_TRUE(app.start());
    realprocess::Input input;
    ASSERT_TRUE(input.ok());
    std::vector<QRect> preview;
    const QString movie = recordOnce(app, input, 3s, [&] {
        waitFor([&] { return !(preview = camerarun::mappedWindowsTitled(QStringLiteral("Vellumark Webcam Preview"))).empty(); });
    });
    ASSERT_FALSE(movie.isEmpty()) << "no recording was made";

    // The preview panel was up on the other monitor, 24 in from its
    // bottom-left corner, while the left one was recorded.
    ASSERT_EQ(preview.size(), 1u);
    EXPECT_EQ(preview.front(), QRect(1920 + 24, 1024 - 24 - 180, 280, 180));
    EXPECT_TRUE(waitFor([] { return camerarun::mappedWindowsTitled(QStringLiteral("Vellumark Webcam Preview")).empty(); }))
        << "the panel goes at stop";

    const QString stem = QFileInfo(movie).completeBaseName();
    const QString camera = picturesFolder() + QLatin1Char('/') + stem + QStringLiteral("-webcam.mp4");
    const QString pip = picturesFolder() + QLatin1Char('/') + stem + QStringLiteral("-pip.json");
    ASSERT_TRUE(QFileInfo::exists(camera));
    ASSERT_TRUE(QFileInfo::exists(pip));
    EXPECT_TRUE(fileops::hasCompanionMarker(camera));
    EXPECT_TRUE(fileops::hasCompanionMarker(pip));
    const double screenSeconds = realprocess::videoSeconds(movie), cameraSeconds = realprocess::videoSeconds(camera);
    expectCoversTheRecording(app, screenSeconds);
    EXPECT_NEAR(cameraSeconds, screenSeconds, 0.2) << "the camera movie lasts as long as the recording";
    EXPECT_TRUE(WebcamPiPEditProject::canEdit(movie));
    // The screen itself stays clean: no bubble at the bottom right.
    const QImage frame = moviefixtures::frameAt(movie, 1.0);
    ASSERT_FALSE(frame.isNull());
    EXPECT_LT(colourShare(frame, QRect(1500, 850, 300, 180)), 0.05);

    // The recording opens in the clip editor, its preview with the bubble.
    const auto editor = app.waitForWindow(QStringLiteral("Edit recording"));
    ASSERT_TRUE(editor.has_value());
    EXPECT_TRUE(waitFor([&] { return hueCount(grabScreen(editor->pixelFrame)) >= 4; }))
        << "the camera picture is in the editor's preview";
    if (qEnvironmentVariableIsSet("VM_KEEP")) grabScreen(editor->pixelFrame).save("/tmp/cam_editor.png");
}

TEST_F(CameraRealProcess, WithTheMicrophoneOnTheCameraMovieEndsWithTheScreens)
{
    realprocess::storeRecordingConfig(
        camerarun::cameraPlacedAfterRecording([](RecordingConfig &c) { c.microphoneEnabled = true; }));
    camerarun::CameraVellumark app;
    ASSERT_TRUE(app.start());
    realprocess::Input input;
    ASSERT_TRUE(input.ok());
    const QString movie = recordOnce(app, input, 3s);
    ASSERT_FALSE(movie.isEmpty()) << "no recording was made";
    const QString camera =
        picturesFolder() + QLatin1Char('/') + QFileInfo(movie).completeBaseName() + QStringLiteral("-webcam.mp4");
    ASSERT_TRUE(QFileInfo::exists(camera));
    const double screenSeconds = realprocess::videoSeconds(movie);
    expectCoversTheRecording(app, screenSeconds);
    EXPECT_NEAR(realprocess::videoSeconds(camera), screenSeconds, 0.1)
        << "the camera stops at the screen recording's last frame, with the microphone on too";
}

TEST_F(CameraRealProcess, RecordingEveryMonitorKeepsThePreviewOutOfThePicturesAndEditsTheCameraRecording)
{
    storeCameraSettings("afterRecording", true);
    camerarun::CameraVellumark app;
    ASSERT_TRUE(app.start());
    realprocess::Input input;
    ASSERT_TRUE(input.ok());
    ASSERT_TRUE(realprocess::startAllMonitorsRecording(app, input));
    ASSERT_TRUE(app.waitForBegin(1)) << "a recording of both monitors begins after the countdown";
    std::this_thread::sleep_for(2s);  // lets time pass, and checks that no panel comes meanwhile
    EXPECT_TRUE(camerarun::mappedWindowsTitled(QStringLiteral("Vellumark Webcam Preview")).empty())
        << "the preview panel is on a recorded monitor";
    ASSERT_TRUE(realprocess::stopRecordingInto(2));

    // The right monitor's recording (1280 wide) shows no panel where it
    // would stand, 24 in from its bottom-left corner.
    QString right, left;
    for (int i : {0, 1})
        (historyItems()[i].toObject().value("pixelWidth").toInt() == 1280 ? right : left) = realprocess::historyFilePath(i);
    ASSERT_FALSE(right.isEmpty());
    ASSERT_FALSE(left.isEmpty());
    const QImage frame = moviefixtures::frameAt(right, 1.0);
    ASSERT_EQ(frame.size(), QSize(1280, 1024));
    EXPECT_LT(hueCount(frame.copy(0, 1024 - 24 - 180 - 20, 24 + 280 + 20, 180 + 44)), 2)
        << "the camera preview is in the right monitor's recording";
    // The camera movie and the bubble's project belong to the left one.
    const QString stem = QFileInfo(left).completeBaseName();
    EXPECT_TRUE(QFileInfo::exists(picturesFolder() + QLatin1Char('/') + stem + QStringLiteral("-webcam.mp4")));
    EXPECT_TRUE(WebcamPiPEditProject::canEdit(left));
    EXPECT_FALSE(WebcamPiPEditProject::canEdit(right));

    // The clip editor opens that one: its preview shows the camera.
    const auto editor = app.waitForWindow(QStringLiteral("Edit recording"));
    ASSERT_TRUE(editor.has_value());
    EXPECT_TRUE(waitFor([&] { return hueCount(grabScreen(editor->pixelFrame)) >= 4; }))
        << "the editor shows the recording without the camera";
}

TEST_F(CameraRealProcess, BurnedInBubbleShowsTheCameraAtTheBottomRight)
{
    storeCameraSettings("duringRecording", false);
    camerarun::CameraVellumark app;
    ASSERT_TRUE(app.start());
    realprocess::Input input;
    ASSERT_TRUE(input.ok());
    const QString movie = recordOnce(app, input, 2s);
    ASSERT_FALSE(movie.isEmpty()) << "no recording was made";
    const double seconds = realprocess::videoSeconds(movie);
    expectCoversTheRecording(app, seconds);
    const QString stem = QFileInfo(movie).completeBaseName();
    EXPECT_FALSE(QFileInfo::exists(picturesFolder() + QLatin1Char('/') + stem + QStringLiteral("-webcam.mp4")));
    EXPECT_FALSE(QFileInfo::exists(picturesFolder() + QLatin1Char('/') + stem + QStringLiteral("-pip.json")));

    // Medium, rounded, bottom right, margin 16, on 1920×1080: the bubble is
    // 499.2 × 280.8 at x 1404.8…1904, y 783.2…1064 from the top.
    const QImage frame = moviefixtures::frameAt(movie, seconds - 0.2);
    ASSERT_EQ(frame.size(), QSize(1920, 1080));
    EXPECT_GT(colourShare(frame, QRect(1450, 820, 400, 200)), 0.3) << "the camera picture in the bubble";
    EXPECT_LT(colourShare(frame, QRect(1200, 800, 180, 240)), 0.05) << "left of the bubble";
    EXPECT_LT(colourShare(frame, QRect(1420, 700, 470, 70)), 0.05) << "above the bubble";
    EXPECT_LT(colourShare(frame, QRect(1406, 1066, 490, 12)), 0.05) << "below the bubble, in the margin";

    // The bubble follows the camera in every picture, not only where the
    // screen changed: a second earlier it showed another moment.
    const QImage earlier = moviefixtures::frameAt(movie, seconds - 1.2);
    ASSERT_EQ(earlier.size(), QSize(1920, 1080));
    EXPECT_GT(colourShare(earlier, QRect(1450, 820, 400, 200)), 0.3) << "the camera picture in an earlier frame";
    EXPECT_GT(meanDifference(earlier, frame, QRect(1450, 820, 400, 200)), 2.0) << "the bubble stood still";
    EXPECT_LT(meanDifference(earlier, frame, QRect(200, 200, 800, 400)), 1.0) << "the still screen changed";
    // Its pictures stand on the frame grid the program stamped, one after another.
    EXPECT_TRUE(realprocess::picturesOnTheFrameGrid(movie));
}

TEST_F(CameraRealProcess, WithoutACameraTheScreenIsRecordedAlone)
{
    // The camera switch was left on, but this machine has no camera.
    storeCameraSettings("afterRecording", true);
    camerarun::CameraVellumark app;
    ASSERT_TRUE(app.start(false));
    realprocess::Input input;
    ASSERT_TRUE(input.ok());
    std::vector<QRect> preview{QRect(1, 1, 1, 1)};
    const QString movie = recordOnce(app, input, 1500ms, [&] {
        preview = camerarun::mappedWindowsTitled(QStringLiteral("Vellumark Webcam Preview"));
    });
    ASSERT_FALSE(movie.isEmpty()) << "the screen is recorded without the camera";
    expectCoversTheRecording(app, realprocess::videoSeconds(movie));
    EXPECT_TRUE(preview.empty()) << "no preview of a camera that doesn't run";
    const QString stem = QFileInfo(movie).completeBaseName();
    EXPECT_FALSE(QFileInfo::exists(picturesFolder() + QLatin1Char('/') + stem + QStringLiteral("-webcam.mp4")));
    EXPECT_FALSE(QFileInfo::exists(picturesFolder() + QLatin1Char('/') + stem + QStringLiteral("-pip.json")));
}

}  // namespace
