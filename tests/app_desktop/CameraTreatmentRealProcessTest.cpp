// The camera bubble's background treatments in the real program, with the
// "portrait" test camera (a photo of a person, looped) in place of a camera:
// the camera and its background chosen on the Capture page with the keyboard
// from no settings at all, a recording made, and its frames decoded back.
#include "app_desktop/CameraPanelKeys.h"
#include "app_desktop/CameraRunDriver.h"
#include "app_desktop/RecordingRunSetup.h"
#include "common/MovieFrames.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

using namespace std::chrono_literals;
using realprocess::historyItems;
using realprocess::picturesFolder;
using realprocess::waitFor;

// Where parts of the photo stand in a recorded 1920 × 1080 frame. The
// camera shows the photo's upper 512 × 288 at 1280 × 720; the medium bubble
// at the bottom right (16 in from the edges, 499.2 × 280.8) shows it
// mirrored at 0.975 of the photo's size: photo (x, y) lands at
// (1904 − 0.975 x, 783.2 + 0.975 y).
QRect inFrame(const QRect &photo)
{
    const double s = 0.975;
    const int left = int(std::lround(1904 - s * (photo.right() + 1))), top = int(std::lround(783.2 + s * photo.top()));
    return {left, top, int(std::lround(s * photo.width())), int(std::lround(s * photo.height()))};
}

// Boxes marked by hand on the photo: eyes, nose and mouth, well inside the person; the
// flag behind her on the left and the model shuttle on the right, both
// background with sharp detail of their own.
const QRect kFace(200, 90, 55, 70), kFlag(10, 30, 50, 170), kShuttle(385, 20, 70, 200);

// How sharp a patch is: the mean square difference of neighbouring grey
// levels. A blur spreads each edge over more pixels, each with a smaller
// step: the sum of the steps stays, the sum of their squares falls.
double sharpness(const QImage &image, const QRect &patch)
{
    double sum = 0;
    int n = 0;
    for (int y = patch.top(); y < patch.bottom(); ++y)
        for (int x = patch.left(); x < patch.right(); ++x, ++n) {
            const int g = qGray(image.pixel(x, y)), right = g - qGray(image.pixel(x + 1, y)),
                      below = g - qGray(image.pixel(x, y + 1));
            sum += right * right + below * below;
        }
    return n ? sum / n : 0;
}

double meanDifference(const QImage &a, const QImage &b, const QRect &patch)
{
    double sum = 0;
    int n = 0;
    for (int y = patch.top(); y <= patch.bottom(); ++y)
        for (int x = patch.left(); x <= patch.right(); ++x, ++n) sum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
    return n ? sum / n : 255;
}

// The movie's pictures per second, from its own presentation times.
double picturesPerSecond(const QString &movie)
{
    const std::vector<double> times = moviefixtures::packetTimes(movie);
    if (times.size() < 2 || times.back() <= times.front()) return 0;
    return double(times.size() - 1) / (times.back() - times.front());
}

struct Recorded {
    QString movie;
    double seconds = 0;
};

// One recording of the left monitor with the program's current settings,
// made as a user makes one.
Recorded recordLeftMonitor(camerarun::CameraVellumark &app, size_t entries)
{
    realprocess::Input input;
    if (!input.ok()) {
        ADD_FAILURE() << "needs the test desktop and libxcb-xtest";
        return {};
    }
    if (auto begun = realprocess::beginLeftMonitorRecording(app, input); !begun) {
        ADD_FAILURE() << begun.message();
        return {};
    }
    // The length is read afterwards from the movie's own timestamps.
    std::this_thread::sleep_for(4s); // paces input: the recording runs as long as a user lets it
    if (auto stopped = realprocess::stopRecordingInto(entries); !stopped) {
        ADD_FAILURE() << stopped.message();
        return {};
    }
    const QString movie = realprocess::historyFilePath(0);
    return {movie, realprocess::videoSeconds(movie)};
}

// A program started from no settings, with the portrait camera.
struct CameraTreatmentRealProcess : ::testing::Test {
    void SetUp() override
    {
        QDir(picturesFolder()).removeRecursively();
        QFile::remove(realprocess::historyFile());
        QFile::remove(SettingsStore().fileName());
    }
    // As after a first run: the folder question answered, the release
    // notes read; nothing else stored.
    static bool startWithPortrait(camerarun::CameraVellumark &app)
    {
        testlaunch::markWhatsNewSeen();
        return app.realprocess::RecordingVellumark::start({QStringLiteral("--uitesting-camera=portrait")});
    }
    // Started so, the camera switched on and a background chosen as a user
    // does (see switchCameraOnWithBackground); the settings as stored.
    static std::optional<RecordingConfig> startWithBackground(camerarun::CameraVellumark &app, int steps,
                                                              bool placedAfter = false)
    {
        realprocess::Input input;
        if (!startWithPortrait(app) || !input.ok()) {
            ADD_FAILURE() << "the program did not start, or the test desktop has no XTest";
            return std::nullopt;
        }
        return realprocess::switchCameraOnWithBackground(app, input, steps, placedAfter);
    }
};

TEST_F(CameraTreatmentRealProcess, BlurKeepsThePersonSharpAndBlursTheBackground)
{
    // The same recording without a treatment, for comparison: the camera
    // shows the photo as it is.
    Recorded plain;
    {
        camerarun::CameraVellumark app;
        const auto config = startWithBackground(app, 0);
        ASSERT_TRUE(config.has_value());
        EXPECT_EQ(config->webcamBackground, QStringLiteral("none"));
        plain = recordLeftMonitor(app, 1);
    }
    ASSERT_GT(plain.seconds, 2.0) << "no untreated recording was made";
    // Kept aside while the second run starts from nothing again.
    QTemporaryDir kept;
    ASSERT_TRUE(QFile::rename(plain.movie, kept.filePath(QStringLiteral("plain.mp4"))));
    plain.movie = kept.filePath(QStringLiteral("plain.mp4"));

    QDir(picturesFolder()).removeRecursively();
    QFile::remove(realprocess::historyFile());
    QFile::remove(SettingsStore().fileName());
    camerarun::CameraVellumark app;
    const auto config = startWithBackground(app, 1);
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->webcamPlacement, QStringLiteral("duringRecording"));
    const Recorded blurred = recordLeftMonitor(app, 1);
    ASSERT_GT(blurred.seconds, 2.0) << "no blurred recording was made";

    const QImage before = moviefixtures::frameAt(plain.movie, plain.seconds - 0.3),
                 after = moviefixtures::frameAt(blurred.movie, blurred.seconds - 0.3);
    ASSERT_EQ(before.size(), QSize(1920, 1080));
    ASSERT_EQ(after.size(), QSize(1920, 1080));
    if (qEnvironmentVariableIsSet("VM_KEEP")) {
        before.save(QStringLiteral("/tmp/portrait_plain.png"));
        after.save(QStringLiteral("/tmp/portrait_blurred.png"));
    }
    // The face keeps its detail and its look.
    const QRect face = inFrame(kFace);
    EXPECT_GT(sharpness(before, face), 10.0) << "the untreated bubble shows no face at " << face.x() << "," << face.y();
    EXPECT_GT(sharpness(after, face), 0.85 * sharpness(before, face)) << "the face was blurred";
    EXPECT_LT(meanDifference(before, after, face), 4.0) << "the face changed";
    // The background around her loses most of its detail.
    for (const QRect &photo : {kFlag, kShuttle}) {
        const QRect back = inFrame(photo);
        SCOPED_TRACE(QStringLiteral("background at %1,%2").arg(back.x()).arg(back.y()).toStdString());
        EXPECT_GT(sharpness(before, back), 10.0) << "the untreated background has no detail here";
        EXPECT_LT(sharpness(after, back), 0.35 * sharpness(before, back)) << "the background stayed sharp";
    }
    // Outside the bubble the screen is the same in both.
    EXPECT_LT(meanDifference(before, after, QRect(1200, 700, 150, 300)), 2.0);

    // The blurred recording's pictures stand on the frame grid the program
    // stamped, one after another. What finding the person costs a recording
    // is the segmentation benchmark's to weigh (untreated and blurred in the
    // same run): two recordings made one after the other here each get
    // whatever the machine has to spare at the time.
    EXPECT_TRUE(realprocess::picturesOnTheFrameGrid(blurred.movie));
    std::fprintf(stderr, "pictures per second: untreated %.2f, blurred %.2f\n", picturesPerSecond(plain.movie),
                 picturesPerSecond(blurred.movie));
    if (qEnvironmentVariableIsSet("VM_KEEP"))
        std::fprintf(stderr, "sharpness of the face %.1f → %.1f, "
                     "the flag %.1f → %.1f, the shuttle %.1f → %.1f\n", sharpness(before, face),
                     sharpness(after, face), sharpness(before, inFrame(kFlag)), sharpness(after, inFrame(kFlag)),
                     sharpness(before, inFrame(kShuttle)), sharpness(after, inFrame(kShuttle)));
}

// The mean colour of a patch.
QColor meanColour(const QImage &image, const QRect &patch)
{
    qint64 r = 0, g = 0, b = 0, n = 0;
    for (int y = patch.top(); y <= patch.bottom(); ++y)
        for (int x = patch.left(); x <= patch.right(); ++x, ++n) {
            const QRgb p = image.pixel(x, y);
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
        }
    return n ? QColor(int(r / n), int(g / n), int(b / n)) : QColor();
}

// Placed after recording with "Only me (transparent)": the recording stays
// clean, the clip editor opens with the bubble, and one Ctrl+S saves the
// movie with the bubble burned in, the screen showing through it wherever
// the person isn't.
TEST_F(CameraTreatmentRealProcess, OnlyMePlacedAfterRecordingShowsTheScreenAroundThePersonInTheExport)
{
    // A desktop with a pattern of its own behind the bubble, so that the
    // screen showing through can't pass for a bubble left black.
    ASSERT_EQ(QProcess::execute("xsetroot", {"-mod", "6", "6", "-fg", "#e08020", "-bg", "#2040a0"}), 0);
    struct PlainAgain {
        ~PlainAgain() { QProcess::execute("xsetroot", {"-solid", "black"}); }
    } plainAgain;
    camerarun::CameraVellumark app;
    const auto config = startWithBackground(app, 3, true);
    realprocess::Input input;
    ASSERT_TRUE(input.ok());
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->webcamPlacement, QStringLiteral("afterRecording"));
    const Recorded clean = recordLeftMonitor(app, 1);
    ASSERT_GT(clean.seconds, 2.0) << "no recording was made";

    // The recording opens in the clip editor after the stop; one Ctrl+S
    // saves it with the bubble.
    realprocess::Screen screen;
    const QString editorTitle = QStringLiteral("Edit recording");
    const auto editor = realprocess::settledWindow(screen, app.pid(), editorTitle);
    ASSERT_TRUE(editor.has_value()) << "the clip editor never came up with the keyboard: "
                                    << screen.describe(app.pid(), editorTitle);
    input.chord({XKB_KEY_Control_L, XKB_KEY_s});
    QString exported;
    ASSERT_TRUE(waitFor([&] {
        for (const QString &name : realprocess::historyFileNames())
            if (name.contains(QStringLiteral("-edited-"))) exported = picturesFolder() + QLatin1Char('/') + name;
        return !exported.isEmpty();
    })) << "Ctrl+S saved nothing into the history";

    const double at = std::min(clean.seconds, realprocess::videoSeconds(exported)) - 0.5;
    const QImage screenFrame = moviefixtures::frameAt(clean.movie, at), out = moviefixtures::frameAt(exported, at);
    ASSERT_EQ(screenFrame.size(), QSize(1920, 1080));
    ASSERT_EQ(out.size(), QSize(1920, 1080));
    if (qEnvironmentVariableIsSet("VM_KEEP")) {
        screenFrame.save(QStringLiteral("/tmp/onlyme_screen.png"));
        out.save(QStringLiteral("/tmp/onlyme_export.png"));
    }
    // Around her, inside the bubble, the screen's own pixels: not the flag,
    // not the shuttle, not the studio wall.
    for (const QRect &photo : {kFlag, kShuttle, QRect(100, 10, 60, 60)}) {
        const QRect back = inFrame(photo);
        SCOPED_TRACE(QStringLiteral("background at %1,%2").arg(back.x()).arg(back.y()).toStdString());
        EXPECT_GT(sharpness(screenFrame, back), 100.0) << "the desktop's pattern is not behind the bubble";
        EXPECT_LT(meanDifference(screenFrame, out, back), 6.0) << "the camera's background covers the screen";
    }
    // Her face is the camera's: the orange-pink of skin, with its detail,
    // where the screen has neither.
    const QRect face = inFrame(kFace);
    const QColor skin = meanColour(out, face);
    EXPECT_GT(meanDifference(screenFrame, out, face), 30.0) << "the screen shows through the face";
    EXPECT_GT(skin.red(), skin.blue() + 40) << "no skin at the face: " << skin.name().toStdString();
    EXPECT_GT(sharpness(out, face), 100.0) << "the face has no detail";
}

}  // namespace
