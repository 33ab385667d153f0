// The camera bubble's background treatments in the real program, with the
// "portrait" test camera (a photo of a person, looped) in place of a camera:
// the camera and its background chosen on the Capture page with the keyboard
// from no settings at all, a recording made, and its frames decoded back.
#include "app_desktop/CameraPanelKeys.h"
#include "app_desktop/CameraRunDriver.h"
#include "app_desktop/RecordingRunSetup.h"
#include "app_desktop/ScreenText.h"
#include "common/MovieFrames.h"
#include "common/UnreadableFile.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QCoreApplication>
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

// OpenCV unreadable: only the background treatments go. The camera panel
// says why where the background is chosen, and the record key records.
TEST_F(CameraTreatmentRealProcess, WithoutOpenCvThePanelSaysWhyAndRecordingStillWorks)
{
    UnreadableFile dnn(QStringLiteral(VMTEST_LIBOPENCV_DNN));
    ASSERT_TRUE(dnn.hidden()) << dnn.skipReason().toStdString();
    camerarun::CameraVellumark app;
    const auto config = startWithBackground(app, 0);
    ASSERT_TRUE(config.has_value());

    // The panel says why below the background picker, scrolled into view
    // if the window is too short to show it where it is.
    realprocess::Screen screen;
    const auto main = screen.window(app.pid(), QStringLiteral("Vellumark"), WindowType::normal);
    ASSERT_TRUE(main.has_value());
    QString shown;
    EXPECT_TRUE(waitFor([&] {
        shown = realprocess::oneLine(realprocess::textOnScreen(main->clientPixelFrame));
        return shown.contains(QStringLiteral("can’t be drawn")) && shown.contains(QStringLiteral("OpenCV"));
    })) << "the main window shows: " << shown.toStdString();

    const Recorded recorded = recordLeftMonitor(app, 1);
    EXPECT_GT(recorded.seconds, 2.0) << "no recording was made without OpenCV";
}

// Blur chosen in an earlier run; now the models are damaged. The record key
// asks before anything is recorded: Enter records nothing, and "Record
// Camera As-Is" records the camera as it is.
TEST_F(CameraTreatmentRealProcess, WithDamagedModelsTheRecordKeyAsksBeforeRecordingTheBackground)
{
    QTemporaryDir models;
    for (const char *name : {"selfie_segmentation_landscape.tflite", "selfie_segmentation.tflite"}) {
        QFile whole(QStringLiteral(VMTEST_MODEL_DIR "/") + QLatin1StringView(name));
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        QFile cut(models.filePath(QLatin1StringView(name)));
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly) && cut.write(bytes.left(bytes.size() / 2)) == bytes.size() / 2);
    }
    realprocess::storeRecordingConfig([](RecordingConfig &c) {
        c.webcamEnabled = true;
        c.webcamBackground = QStringLiteral("blur");
    });
    camerarun::CameraVellumark app;
    qputenv("VELLUMARK_MODEL_DIR", QFile::encodeName(models.path()));
    const bool started = startWithPortrait(app);
    qunsetenv("VELLUMARK_MODEL_DIR");
    ASSERT_TRUE(started);
    realprocess::Input input;
    ASSERT_TRUE(input.ok());
    ASSERT_TRUE(realprocess::waitForRecordShortcutHeld());
    realprocess::Screen screen;
    const QString title = QStringLiteral("Camera Background");

    // Enter: "Don’t Record".
    realprocess::pressRecordShortcut();
    const auto question = realprocess::settledWindow(screen, app.pid(), title);
    ASSERT_TRUE(question.has_value()) << "the record key asked nothing: " << screen.describe(app.pid(), title);
    EXPECT_TRUE(app.logged(QStringLiteral("is damaged or not the one Vellumark was built with")));
    input.chord({XKB_KEY_Return});
    ASSERT_TRUE(waitFor([&] { return !screen.exists(question->id); })) << "Enter left the question up";
    EXPECT_TRUE(app.began().empty());
    EXPECT_TRUE(realprocess::recordings().isEmpty());

    // Asked again, and this time recorded as it is.
    realprocess::pressRecordShortcut();
    const auto again = realprocess::settledWindow(screen, app.pid(), title);
    ASSERT_TRUE(again.has_value()) << "the second press asked nothing";
    input.chord({XKB_KEY_Alt_L, XKB_KEY_r});
    ASSERT_TRUE(realprocess::waitForDisplayPicker(app.pid())) << "choosing to record showed no display picker";
    const auto confirm = realprocess::displayPickerButton(QStringLiteral("displayPickerConfirm"));
    ASSERT_TRUE(confirm.has_value());
    input.click(*confirm);
    ASSERT_TRUE(app.waitForBegin(1));
    std::this_thread::sleep_for(3s);  // paces input: the recording runs as long as a user lets it
    ASSERT_TRUE(realprocess::stopRecordingInto(1));
    const QString movie = realprocess::historyFilePath(0);
    const double seconds = realprocess::videoSeconds(movie);
    ASSERT_GT(seconds, 1.0);
    // The camera as it is: the flag behind her keeps its detail.
    const QImage frame = moviefixtures::frameAt(movie, seconds - 0.3);
    ASSERT_EQ(frame.size(), QSize(1920, 1080));
    EXPECT_GT(sharpness(frame, inFrame(kFlag)), 10.0) << "no camera picture with its background in the recording";
}

}  // namespace
