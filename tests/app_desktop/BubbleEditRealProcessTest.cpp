// The camera bubble in the real program's clip editor: a recording made
// with the camera test pattern opens in the editor with the bubble over the
// preview; dragging it with the pointer moves it, and closing the editor
// writes the moved position into the recording's "-pip.json".
#include "app_desktop/CameraRunDriver.h"
#include "app_desktop/DisplayPickerProbe.h"
#include "app_desktop/RecordingRunSetup.h"
#include "media/WebcamPiPEditProject.h"
#include "platform/SettingsStore.h"
#include "recording/RecordingConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using realprocess::picturesFolder;
using realprocess::recordings;
using realprocess::historyItems;
using realprocess::waitFor;

void xdotool(const QStringList &arguments) { QProcess::execute("xdotool", arguments); }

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

// The centre of the strongly coloured pixels: the camera test pattern is
// colourful, the recorded test desktop and the editor are not.
std::optional<QPoint> colourfulCentre(const QImage &image)
{
    qint64 sx = 0, sy = 0, n = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            if (c.hsvSaturation() > 150 && c.value() > 90) {
                sx += x;
                sy += y;
                ++n;
            }
        }
    if (n < 200) return std::nullopt;
    return QPoint(int(sx / n), int(sy / n));
}

std::optional<WebcamPiPEditProject> readProject(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return WebcamPiPEditProject::fromJsonBytes(f.readAll());
}

TEST(BubbleEditRealProcess, DraggingTheBubbleStoresACustomPositionSavedOnDone)
{
    realprocess::freshRecordings([](RecordingConfig &c) {
        c.webcamEnabled = true;
        c.webcamPlacement = QStringLiteral("afterRecording");
        c.webcamLivePreview = false;
    });
    camerarun::CameraVellumark app;
    ASSERT_TRUE(app.start());
    realprocess::Input input;
    ASSERT_TRUE(input.ok());
    const auto confirm = realprocess::displayPickerButton("displayPickerConfirm", false);
    ASSERT_TRUE(confirm.has_value());
    QThread::msleep(500);
    xdotool({"key", "--clearmodifiers", "ctrl+shift+super+r"});
    QThread::msleep(800);
    input.click(*confirm);
    ASSERT_TRUE(waitFor([] { return recordings().size() == 1; }, 20000));
    QThread::msleep(3000);
    xdotool({"key", "--clearmodifiers", "ctrl+shift+super+r"});
    ASSERT_TRUE(waitFor([] { return historyItems().size() == 1; }, 20000));
    const QString movie = picturesFolder() + QLatin1Char('/') + historyItems()[0].toObject().value("fileName").toString();
    const QString pip = picturesFolder() + QLatin1Char('/') + QFileInfo(movie).completeBaseName() + QStringLiteral("-pip.json");
    ASSERT_TRUE(QFileInfo::exists(pip));
    const auto before = readProject(pip);
    ASSERT_TRUE(before.has_value());
    ASSERT_EQ(before->keyframes.size(), 1u);
    ASSERT_EQ(before->keyframes[0].corner, QStringLiteral("bottomTrailing"));

    const auto editor = app.waitForWindow(QStringLiteral("Edit recording"), 20000);
    ASSERT_TRUE(editor.has_value());
    std::optional<QPoint> bubble;
    ASSERT_TRUE(waitFor([&] { return (bubble = colourfulCentre(grabScreen(editor->pixelFrame))).has_value(); }, 10000))
        << "the bubble shows over the preview";
    const QPoint start = *bubble;
    // The bubble sits right of the middle: drag it well to the left. The
    // preview may show the bubble a moment before the editor has read the
    // camera movie and lets it be dragged, so a drag that moved nothing on
    // screen is made again.
    bool moved = false;
    for (int attempt = 0; attempt < 5 && !moved; ++attempt) {
        const QPoint from = editor->pixelFrame.topLeft() + *bubble;
        input.moveTo(from);
        xdotool({"mousedown", "1"});
        for (int step = 1; step <= 10; ++step) {
            input.moveTo(from - QPoint(step * 40, step * 10));
            QThread::msleep(30);
        }
        xdotool({"mouseup", "1"});
        moved = waitFor([&] {
            bubble = colourfulCentre(grabScreen(editor->pixelFrame));
            return bubble && bubble->x() < start.x() - 100;
        }, 3000);
        if (!bubble) bubble = start;
    }
    EXPECT_TRUE(moved) << "the bubble stayed where it was";
    // Done (Escape) writes the moved bubble at once.
    xdotool({"key", "Escape"});
    ASSERT_TRUE(waitFor([&] { return !app.waitForWindow(QStringLiteral("Edit recording"), 100).has_value(); }, 10000));
    // The file is written off the GUI thread, a moment after the window goes.
    std::optional<WebcamPiPEditProject> after;
    waitFor([&] { return (after = readProject(pip)) && after->keyframes.size() == 1 &&
                         after->keyframes[0].corner != before->keyframes[0].corner; }, 5000);
    ASSERT_TRUE(after.has_value());
    ASSERT_EQ(after->keyframes.size(), 1u);
    const WebcamPiPKeyframe &k = after->keyframes[0];
    EXPECT_EQ(k.corner, QStringLiteral("custom"));
    ASSERT_TRUE(k.normalizedX && k.normalizedY);
    EXPECT_GT(*k.normalizedX, 0.0);
    EXPECT_LT(*k.normalizedX, 0.75) << "the bubble was moved left";
    EXPECT_GT(*k.normalizedY, 0.0);
    EXPECT_LT(*k.normalizedY, 1.0);
}

}  // namespace
