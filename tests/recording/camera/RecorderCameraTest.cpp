// The recorder with a real camera source on the test pattern: the camera
// movie and the bubble's project beside a recording, the burned-in bubble,
// and a cancelled recording that leaves no camera movie.
#include "desktop/DesktopHelpers.h"
#include "desktop/RecorderFixture.h"
#include "media/WebcamPiPSegmentation.h"
#include "shared/WebcamPiPCompositor.h"
#include "shared/WebcamPiPEditProject.h"
#include "shared/FileOps.h"
#include "recording/camera/CameraCapture.h"
#include "support/MediaProbe.h"

#include <QFileInfo>

namespace {

using namespace std::chrono_literals;

struct CameraRecorderFixture : RecorderFixture {
    std::atomic<int> bubbles{0};  // frames the camera was drawn into
    void SetUp() override
    {
        recorder.setWebcamFactory([] { return CameraCapture::forTestPattern(QStringLiteral("testsrc2")); });
        recorder.setWebcamCompositor([this](QImage &frame, const QImage &camera, const WebcamPiPCompositor::Style &style) {
            WebcamPiPCompositor::drawBubble(frame, camera, style, WebcamPiPCompositor::segmenterFor(style));
            ++bubbles;
        });
    }
    static RecordingConfig cameraConfig(const char *placement)
    {
        RecordingConfig c = config30();
        c.webcamEnabled = true;
        c.webcamPlacement = QString::fromUtf8(placement);
        c.webcamLivePreview = false;
        return c;
    }
    // The bottom-left 640×360 of the left monitor, covered black.
    static QRectF area() { return QRectF(0, 0, 640, 360); }
};

// How much of a patch differs from black: the share of pixels brighter than a dark grey.
double litShare(const QImage &image, QRect patch)
{
    int lit = 0, all = 0;
    for (int y = patch.top(); y <= patch.bottom(); ++y)
        for (int x = patch.left(); x <= patch.right(); ++x, ++all)
            if (qGray(image.pixel(x, y)) > 40) ++lit;
    return all ? double(lit) / all : 0;
}

TEST_F(CameraRecorderFixture, PlacedAfterRecordingLeavesTheCameraMovieAndAnEditableProject)
{
    TestWindow black(0, 1080 - 360, 640, 360, true, 0x000000);
    ASSERT_TRUE(black.waitViewable());
    const QString movie = path("clip.mp4");
    ASSERT_TRUE(beginNow(movie, leftDisplay().id, area(), cameraConfig("afterRecording")));
    ASSERT_TRUE(recorder.activeConfig().webcamEnabled);
    EXPECT_EQ(recorder.webcamSidecarPath(), path("clip-webcam.mp4"));
    std::this_thread::sleep_for(1500ms);  // lets time pass
    const auto result = stopNow();
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->cameraLost);
    EXPECT_FALSE(result->cameraGaveNothing);
    EXPECT_TRUE(spans(result->durationSeconds, span()));

    const QString camera = path("clip-webcam.mp4");
    ASSERT_TRUE(QFileInfo::exists(camera));
    EXPECT_TRUE(fileops::hasCompanionMarker(camera));
    const ProbedMedia screen = probeMedia(movie), cam = probeMedia(camera);
    ASSERT_TRUE(cam.video());
    EXPECT_EQ(cam.video()->codec, QStringLiteral("h264"));
    EXPECT_EQ(cam.video()->width, 640);
    EXPECT_EQ(cam.video()->height, 360);
    EXPECT_NEAR(cam.durationSeconds, screen.durationSeconds, 0.2);
    for (size_t i = 1; i < cam.frameTimes.size(); ++i) EXPECT_GT(cam.frameTimes[i], cam.frameTimes[i - 1]);
    // The screen stays clean: the black window, no bubble.
    const QImage frame = videoFrameAt(movie, 0.5);
    ASSERT_FALSE(frame.isNull());
    EXPECT_LT(litShare(frame, QRect(480, 260, 120, 80)), 0.02);

    const QString pip = path("clip-pip.json");
    ASSERT_TRUE(QFileInfo::exists(pip));
    EXPECT_TRUE(fileops::hasCompanionMarker(pip));
    const auto project = WebcamPiPEditProject::load(movie);
    ASSERT_TRUE(project);
    EXPECT_TRUE(WebcamPiPEditProject::canEdit(movie));
    ASSERT_EQ(project->keyframes.size(), 1u);
    EXPECT_EQ(project->keyframes[0].corner, QStringLiteral("bottomTrailing"));
    EXPECT_EQ(project->keyframes[0].time, 0);
}

TEST_F(CameraRecorderFixture, CancelLeavesNoCameraMovie)
{
    const QString movie = path("cancelled.mp4");
    ASSERT_TRUE(recorder.startSession(movie, leftDisplay().id, area(), cameraConfig("afterRecording"), std::nullopt));
    ASSERT_TRUE(waitForPictures(2));
    ASSERT_TRUE(QFileInfo::exists(path("cancelled-webcam.mp4"))) << "written while recording";
    recorder.cancel();
    EXPECT_FALSE(QFileInfo::exists(path("cancelled-webcam.mp4")));
    EXPECT_FALSE(QFileInfo::exists(movie));
    EXPECT_FALSE(QFileInfo::exists(path("cancelled-pip.json")));
}

TEST_F(CameraRecorderFixture, BurnedInBubbleSitsWhereTheStylePlacesItInItsShape)
{
    TestWindow black(0, 1080 - 360, 640, 360, true, 0x000000);
    ASSERT_TRUE(black.waitViewable());
    // Medium bubble of a 16:9 camera on a 640×360 frame: 166.4 × 93.6 at
    // (457.6, 16) from the bottom-left, so x 457.6…624, y 250.4…344 from the top.
    struct Case {
        const char *shape;
        double edgeShare;  // lit share beside the left edge, inside the rectangle
    };
    for (const Case &c : {Case{"roundedRect", 0.5}, Case{"circle", 0.0}}) {
        RecordingConfig cfg = cameraConfig("duringRecording");
        cfg.webcamShape = QString::fromUtf8(c.shape);
        cfg.webcamBorderWidth = 0;
        const QString movie = path(c.shape) + QStringLiteral(".mp4");
        bubbles = 0;
        ASSERT_TRUE(recorder.startSession(movie, leftDisplay().id, area(), cfg, std::nullopt));
        ASSERT_TRUE(waitUntil([&] { return bubbles > 3; })) << "the camera never showed in the recording";
        ASSERT_TRUE(recorder.stop());
        EXPECT_FALSE(QFileInfo::exists(path(c.shape) + QStringLiteral("-webcam.mp4")));
        EXPECT_FALSE(QFileInfo::exists(path(c.shape) + QStringLiteral("-pip.json")));
        const QImage frame = videoFrameAt(movie, probeMedia(movie).frameTimes.back());  // the last picture
        ASSERT_FALSE(frame.isNull());
        ASSERT_EQ(frame.size(), QSize(640, 360));
        SCOPED_TRACE(c.shape);
        // The pattern's own middle is 54–60 % lit (its moving box and text
        // are dark); black, as the screen there, is none.
        EXPECT_GT(litShare(frame, QRect(520, 280, 40, 30)), 0.3) << "the camera picture in the bubble's middle";
        EXPECT_LT(litShare(frame, QRect(40, 40, 300, 200)), 0.02) << "the screen elsewhere";
        EXPECT_LT(litShare(frame, QRect(440, 260, 10, 60)), 0.02) << "left of the bubble";
        EXPECT_LT(litShare(frame, QRect(470, 220, 140, 20)), 0.02) << "above the bubble";
        if (c.edgeShare > 0) EXPECT_GT(litShare(frame, QRect(462, 285, 20, 20)), c.edgeShare);
        else EXPECT_LT(litShare(frame, QRect(462, 285, 20, 20)), 0.05) << "outside the circle";
    }
}

TEST_F(CameraRecorderFixture, ACameraThatCannotOpenRecordsWithoutItAndSaysWhy)
{
    recorder.setWebcamFactory([] { return CameraCapture::forDevicePath(QStringLiteral("/dev/video-missing-node")); });
    const QString movie = path("nocam.mp4");
    ASSERT_TRUE(recorder.startSession(movie, leftDisplay().id, area(), cameraConfig("afterRecording"), std::nullopt));
    EXPECT_FALSE(recorder.activeConfig().webcamEnabled);
    const auto failure = recorder.webcamFailure();
    ASSERT_TRUE(failure);
    EXPECT_TRUE(isError(*failure, RecordingError::cameraUnavailable));
    ASSERT_TRUE(waitForPictures(2));
    ASSERT_TRUE(recorder.stop());
    EXPECT_TRUE(QFileInfo::exists(movie));
    EXPECT_FALSE(QFileInfo::exists(path("nocam-webcam.mp4")));
    EXPECT_FALSE(QFileInfo::exists(path("nocam-pip.json")));
}

// A camera unplugged mid-recording can't be made here: this one delivers a
// few pictures, then reports itself lost, as the camera source does when
// its device stops answering.
class CameraThatGoesAway : public RecordingWebcamSource {
public:
    std::expected<void, AnyCaptureError> start(const std::optional<QString> &) override { return {}; }
    void stop() override {}
    std::optional<QImage> copyLatestFrame() override
    {
        QImage red(64, 36, QImage::Format_ARGB32_Premultiplied);
        red.fill(Qt::red);
        return red;
    }
    bool lost() const override { return true; }
};

TEST_F(CameraRecorderFixture, ACameraLostMidRecordingKeepsTheScreenAndTheResultSaysSo)
{
    recorder.setWebcamFactory([] { return std::make_unique<CameraThatGoesAway>(); });
    const QString movie = path("lost.mp4");
    ASSERT_TRUE(beginNow(movie, leftDisplay().id, area(), cameraConfig("duringRecording")));
    ASSERT_TRUE(waitForPictures(5));
    const auto result = stopNow();
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->cameraLost);
    EXPECT_TRUE(spans(result->durationSeconds, span())) << "the screen recorded to the end";
    EXPECT_TRUE(QFileInfo::exists(movie));

    // The test pattern never goes away: a recording with it reports no loss.
    recorder.setWebcamFactory([] { return CameraCapture::forTestPattern(QStringLiteral("testsrc2")); });
    ASSERT_TRUE(recorder.startSession(path("kept.mp4"), leftDisplay().id, area(), cameraConfig("duringRecording"), std::nullopt));
    ASSERT_TRUE(waitForPictures(2));
    const auto kept = recorder.stop();
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->cameraLost);
}

// A camera that opens and then gives no picture at all (a stalled device, a
// busy machine that never lets it deliver), neither failing nor lost: the
// screen is recorded without it, no camera movie is left, and the result
// says so, where the bubble is drawn in as where it is placed afterwards.
class CameraThatShowsNothing : public RecordingWebcamSource {
public:
    std::expected<void, AnyCaptureError> start(const std::optional<QString> &) override { return {}; }
    void stop() override {}
    std::optional<QImage> copyLatestFrame() override { return std::nullopt; }
};

TEST_F(CameraRecorderFixture, ACameraThatGivesNoPictureLeavesTheRecordingWithoutItAndTheResultSaysSo)
{
    recorder.setWebcamFactory([] { return std::make_unique<CameraThatShowsNothing>(); });
    for (const char *placement : {"afterRecording", "duringRecording"}) {
        SCOPED_TRACE(placement);
        const QString movie = path("blank.mp4");
        ASSERT_TRUE(beginNow(movie, leftDisplay().id, area(), cameraConfig(placement)));
        EXPECT_TRUE(recorder.activeConfig().webcamEnabled) << "the camera opened";
        ASSERT_TRUE(waitForPictures(5));
        const auto result = stopNow();
        ASSERT_TRUE(result);
        EXPECT_TRUE(result->cameraGaveNothing);
        EXPECT_FALSE(result->cameraLost);
        EXPECT_TRUE(spans(result->durationSeconds, span())) << "the screen recorded to the end";
        EXPECT_FALSE(QFileInfo::exists(path("blank-webcam.mp4")));
        QFile::remove(movie);
    }
}

}  // namespace
