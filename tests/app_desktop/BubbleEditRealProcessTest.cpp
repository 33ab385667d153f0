// The camera bubble in the real program's clip editor: a recording made
// with the camera test pattern opens in the editor with the bubble over the
// preview; one drag with the pointer, made as soon as the bubble shows,
// moves it, and closing the editor writes the moved position into the
// recording's "-pip.json".
#include "app_desktop/CameraRunDriver.h"
#include "app_desktop/DisplayPickerProbe.h"
#include "app_desktop/RecordingRunSetup.h"
#include "shared/CompanionFiles.h"
#include "shared/WebcamPiPEditProject.h"
#include "platform/x11/X11ScreenGrabber.h"
#include "platform/SettingsStore.h"
#include "recording/RecordingConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using realprocess::picturesFolder;
using realprocess::historyItems;
using realprocess::waitFor;

QImage grabScreen(const QRect &r)
{
    X11ScreenGrabber grabber;
    const auto image = grabber.grabRoot(r);
    return image ? *image : QImage();
}

// The centre of the strongly coloured pixels but blue ones: the camera test
// pattern's bars are of every hue, while the recorded test desktop is grey
// and the editor's only strong colour is its blue (title, handles, Add).
std::optional<QPoint> colourfulCentre(const QImage &image)
{
    qint64 sx = 0, sy = 0, n = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            const bool blue = c.hsvHue() >= 185 && c.hsvHue() <= 255;
            if (c.hsvSaturation() > 150 && c.value() > 90 && !blue) {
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

// The screen movie and the camera movie being recorded, once encoded
// pictures have gone into both (each file past its header).
std::optional<QString> recordingWithPictures()
{
    for (const QString &name : QDir(picturesFolder()).entryList({QStringLiteral("Vellumark-*.mp4")}, QDir::Files)) {
        if (name.endsWith(QStringLiteral("-webcam.mp4"))) continue;
        const QString movie = picturesFolder() + QLatin1Char('/') + name;
        if (QFileInfo(movie).size() > 4096 && QFileInfo(companionfiles::webcamSidecarURL(movie)).size() > 4096)
            return movie;
    }
    return std::nullopt;
}

TEST(BubbleEditRealProcess, OneDragRightAfterTheBubbleShowsMovesItAndDoneSavesIt)
{
    realprocess::freshRecordings(camerarun::cameraPlacedAfterRecording());
    camerarun::CameraVellumark app;
    ASSERT_TRUE(app.start());
    realprocess::Input input;
    ASSERT_TRUE(input.ok());
    realprocess::Screen screen;
    const auto confirm = realprocess::displayPickerButton("displayPickerConfirm", false);
    ASSERT_TRUE(confirm.has_value());
    ASSERT_TRUE(realprocess::waitForRecordShortcut()) << "the recording shortcut was never registered";
    realprocess::pressRecordShortcut();
    ASSERT_TRUE(waitFor([&] { return screen.overlayAt(app.pid(), *confirm); }))
        << "the display picker never came up under its Record button";
    input.click(*confirm);
    ASSERT_TRUE(waitFor([] { return recordingWithPictures().has_value(); }))
        << "no recording with pictures from the screen and the camera: "
        << QDir(picturesFolder()).entryList(QDir::Files).join(QLatin1Char(' ')).toStdString();
    realprocess::pressRecordShortcut();
    ASSERT_TRUE(waitFor([] { return historyItems().size() == 1; })) << "the recording never stopped";
    const QString movie = picturesFolder() + QLatin1Char('/') + historyItems()[0].toObject().value("fileName").toString();
    const QString pip = companionfiles::pipEditSidecarURL(movie);
    const auto before = readProject(pip);
    ASSERT_TRUE(before.has_value()) << "no bubble project beside " << movie.toStdString();
    ASSERT_EQ(before->keyframes.size(), 1u);
    ASSERT_EQ(before->keyframes[0].corner, QStringLiteral("bottomTrailing"));

    const QString editorTitle = QStringLiteral("Edit recording");
    const auto editor = realprocess::settledWindow(screen, app.pid(), editorTitle);
    ASSERT_TRUE(editor.has_value()) << "the clip editor never came up with the keyboard: "
                                    << screen.describe(app.pid(), editorTitle);
    std::optional<QPoint> bubble;
    ASSERT_TRUE(waitFor([&] { return (bubble = colourfulCentre(grabScreen(editor->pixelFrame))).has_value(); }))
        << "the bubble never showed over the preview";
    // Right away, one drag from the bubble's middle well to the left.
    const QPoint start = editor->pixelFrame.topLeft() + *bubble;
    input.drag(start, start - QPoint(400, 100));
    std::optional<QPoint> moved;
    EXPECT_TRUE(waitFor([&] {
        moved = colourfulCentre(grabScreen(editor->pixelFrame));
        return moved && moved->x() < bubble->x() - 100;
    })) << "the bubble stayed at " << bubble->x() << "," << bubble->y() << "; last seen at "
        << (moved ? QStringLiteral("%1,%2").arg(moved->x()).arg(moved->y()) : QStringLiteral("nowhere")).toStdString();

    // Done (Escape) writes the moved bubble at once, off the GUI thread.
    input.chord({XKB_KEY_Escape});
    ASSERT_TRUE(waitFor([&] { return !screen.window(app.pid(), editorTitle).has_value(); }))
        << "Escape left the editor open";
    std::optional<WebcamPiPEditProject> after;
    EXPECT_TRUE(waitFor([&] { return (after = readProject(pip)) && after->keyframes.size() == 1 &&
                                     after->keyframes[0].corner != before->keyframes[0].corner; }))
        << "the bubble's new place never reached " << pip.toStdString();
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
