// The camera source on the test pattern (same demux, decode, convert and
// timing path as a camera), the device lookup and the refusals of paths
// that are no camera.
#include "shared/CaptureErrors.h"
#include "desktop/RecorderFixture.h"
#include "platform/AudioCapture.h"
#include "recording/camera/CameraCapture.h"
#include "recording/camera/CameraDevices.h"
#include "recording/camera/CameraSourceChoice.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

struct Delivered {
    std::mutex lock;
    std::vector<int64_t> times;
    std::vector<QSize> sizes;
    bool latestHeldFrame = true;  // every callback found the latest fields already holding its frame
};

TEST(CameraCapture, TestPatternDeliversTimedFramesInOrderUntilStopped)
{
    auto camera = CameraCapture::forTestPattern(QStringLiteral("testsrc2"));
    ASSERT_TRUE(camera);
    EXPECT_FALSE(camera->hasLatestFrame());
    const int64_t before = monotonicNowNs();
    ASSERT_TRUE(camera->start(std::nullopt));
    ASSERT_TRUE(camera->start(std::nullopt)) << "a second start returns at once";

    Delivered seen;
    CameraCapture *raw = camera.get();
    camera->setOnFrame([&](const QImage &frame, int64_t t) {
        std::lock_guard lk(seen.lock);
        seen.times.push_back(t);
        seen.sizes.push_back(frame.size());
        if (raw->latestTimeNs() != t) seen.latestHeldFrame = false;
    });
    ASSERT_TRUE(waitUntil([&] { std::lock_guard lk(seen.lock); return seen.times.size() >= 31; }))
        << "the pattern never delivered 31 frames";
    const auto latest = camera->copyLatestFrame();
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->size(), QSize(1280, 720));
    EXPECT_EQ(latest->format(), QImage::Format_ARGB32_Premultiplied);
    // The pattern is colourful: not one flat colour.
    EXPECT_NE(latest->pixel(100, 100), latest->pixel(1180, 620));
    camera->stop();

    std::lock_guard lk(seen.lock);
    EXPECT_TRUE(seen.latestHeldFrame);
    for (const QSize &s : seen.sizes) EXPECT_EQ(s, QSize(1280, 720));
    EXPECT_GT(seen.times.front(), before) << "times are on the monotonic clock";
    for (size_t i = 1; i < seen.times.size(); ++i) EXPECT_GT(seen.times[i], seen.times[i - 1]);
    // Timed by the pattern's own 30 frames a second, as a camera gives its
    // pictures' times, however late a busy machine delivered them (one too
    // busy for some pictures gets the next ones, as from a camera).
    for (size_t i = 1; i < seen.times.size(); ++i) {
        const double frames = double(seen.times[i] - seen.times[i - 1]) * 30 / 1e9;
        EXPECT_GE(frames, 0.97) << "frame " << i;
        EXPECT_NEAR(frames, std::round(frames), 0.03) << "frame " << i << " off the pattern's rate";
    }

    // After stop: no latest frame, no time, and the callback is gone.
    EXPECT_FALSE(camera->copyLatestFrame());
    EXPECT_FALSE(camera->latestTimeNs());
    const size_t count = seen.times.size();
    seen.lock.unlock();
    std::this_thread::sleep_for(150ms);  // a negative wait: no callback comes
    seen.lock.lock();
    EXPECT_EQ(seen.times.size(), count);
}

TEST(CameraCapture, StopWithoutStartAndRestartAfterStop)
{
    auto camera = CameraCapture::forTestPattern(QStringLiteral("testsrc2"));
    camera->stop();  // never started: nothing happens
    EXPECT_FALSE(camera->isStarted());
    ASSERT_TRUE(camera->start(std::nullopt));
    ASSERT_TRUE(waitUntil([&] { return camera->hasLatestFrame(); })) << "no frame after the first start";
    camera->stop();
    ASSERT_TRUE(camera->start(std::nullopt));
    EXPECT_TRUE(waitUntil([&] { return camera->hasLatestFrame(); })) << "no frame after the restart";
}

TEST(CameraCapture, PatternsAreChosenByNameOnly)
{
    EXPECT_TRUE(CameraCapture::isTestPatternName(QStringLiteral("testsrc2")));
    // Filter text, or a name with options, is no pattern.
    for (const char *name : {"testsrc2=size=64x64", "movie=/etc/passwd", "", "TESTSRC2", "testsrc"}) {
        EXPECT_FALSE(CameraCapture::isTestPatternName(QString::fromUtf8(name))) << name;
        EXPECT_FALSE(CameraCapture::forTestPattern(QString::fromUtf8(name))) << name;
        EXPECT_FALSE(camerachoice::useTestPattern(QString::fromUtf8(name))) << name;
    }
}

// Paths that are no camera: each is refused, and none hangs (a start that
// waited on one would hold the entry until its timeout).
TEST(CameraCapture, PathsThatAreNoCameraAreRefused)
{
    QTemporaryDir dir;
    const QString regular = dir.filePath(QStringLiteral("video0"));
    {
        QFile f(regular);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a camera");
    }
    const QString linkToDevNull = dir.filePath(QStringLiteral("video1"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), linkToDevNull));
    const QString fifo = dir.filePath(QStringLiteral("video2"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    struct Case {
        QString path;
        bool cameraUnavailable;  // refused before any device is opened
    };
    const Case cases[] = {
        {regular, true},                                   // a regular file
        {linkToDevNull, true},                             // outside /dev, though it leads to a device
        {fifo, true},                                      // a pipe would block a reader forever
        {QStringLiteral("/dev/video-missing-node"), true},  // missing
        {QStringLiteral("/dev/../tmp"), true},             // a folder, by a path that leaves /dev
        {QStringLiteral("/dev/null"), false},              // a character device, but no video device
    };
    for (const Case &c : cases) {
        EXPECT_EQ(cameradevices::isDeviceNode(c.path), c.path == QLatin1String("/dev/null")) << qPrintable(c.path);
        auto camera = CameraCapture::forDevicePath(c.path);
        const auto started = camera->start(std::nullopt);
        ASSERT_FALSE(started) << qPrintable(c.path);
        const auto *r = std::get_if<RecordingError>(&started.error());
        EXPECT_EQ(r && *r == RecordingError::cameraUnavailable, c.cameraUnavailable) << qPrintable(c.path);
        EXPECT_FALSE(camera->isStarted());
    }
}

TEST(CameraDevices, ListingSkipsWhatIsNoCaptureDevice)
{
    // A folder of look-alikes: regular files and a link out of /dev are no cameras.
    QTemporaryDir dir;
    QFile(dir.filePath(QStringLiteral("video0"))).open(QIODevice::WriteOnly);
    QFile::link(QStringLiteral("/dev/null"), dir.filePath(QStringLiteral("video1")));
    EXPECT_TRUE(cameradevices::list(dir.path()).empty());
    // /dev/null, /dev/zero: character devices, but they capture no video.
    for (const CameraDevice &d : cameradevices::list()) {
        EXPECT_TRUE(d.id.startsWith(QLatin1String("/dev/video"))) << qPrintable(d.id);
        EXPECT_TRUE(cameradevices::isDeviceNode(d.id));
    }
}

TEST(CameraDevices, FindPrefersTheNamedDeviceElseTheFirst)
{
    const std::vector<CameraDevice> two{{QStringLiteral("/dev/video0"), QStringLiteral("Built-in")},
                                        {QStringLiteral("/dev/video2"), QStringLiteral("USB")}};
    struct Case {
        std::optional<QString> id;
        std::vector<CameraDevice> devices;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {QStringLiteral("/dev/video2"), two, QStringLiteral("/dev/video2")},
        {QStringLiteral("/dev/video9"), two, QStringLiteral("/dev/video0")},  // no match: the default
        {std::nullopt, two, QStringLiteral("/dev/video0")},
        {std::nullopt, {two[1]}, QStringLiteral("/dev/video2")},  // the only (external) camera
        {QStringLiteral("/dev/video0"), {}, std::nullopt},
    };
    for (const Case &c : cases) {
        const auto found = cameradevices::find(c.id, c.devices);
        EXPECT_EQ(found ? std::optional<QString>(found->id) : std::nullopt, c.expected) << qPrintable(c.id.value_or("none"));
    }
}

TEST(CameraDevices, WithoutAnyDeviceTheDeviceCameraIsUnavailable)
{
    if (!cameradevices::list().empty()) GTEST_SKIP() << "this machine has a camera";
    auto camera = CameraCapture::forDevices();
    const auto started = camera->start(QStringLiteral("/dev/video0"));
    ASSERT_FALSE(started);
    const auto *r = std::get_if<RecordingError>(&started.error());
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, RecordingError::cameraUnavailable);
}

}  // namespace
