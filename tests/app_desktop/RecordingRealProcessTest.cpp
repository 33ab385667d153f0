// The real program records from its shortcut: the display picker, the
// countdown, the recording and the stop, with the files and the history on
// disk checked afterwards.
#include "app_desktop/RealProcessDriver.h"
#include "capture/DisplayPickerOverlayController.h"
#include "capture/OverlaySupport.h"
#include "capture/RecordableDisplay.h"
#include "platform/SettingsStore.h"
#include "platform/x11/X11Displays.h"
#include "recording/RecordingConfig.h"

#include <QAbstractButton>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using realprocess::waitFor;

QString picturesFolder() { return QDir::homePath() + QStringLiteral("/Pictures/Vellumark"); }

QJsonArray historyItems()
{
    QFile f(realprocess::historyFile());
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object().value("items").toArray();
}

QStringList streamCodecs(const QString &path)
{
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", path});
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// Where the picker's buttons are on the left monitor: the same view is laid
// out in this process, off screen, with the same selection.
std::optional<QPoint> pickerButton(const QString &name, bool allSelected)
{
    X11Displays provider;
    const auto displays = currentRecordableDisplays(provider);
    const auto screens = provider.displays();
    const auto main = mainScreen(screens);
    const auto left = screenForDisplayID(displays.front().id, screens);
    if (!main || !left) return std::nullopt;
    DisplayPickerStore store(displays, main->id);
    if (allSelected) store.selectAll();
    DisplayPickerOverlayView view(displays.front(), &store, overlay::logicalGeometry(*left), QImage(), false, {}, {});
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto *button = view.findChild<QAbstractButton *>(name);
    if (!button) return std::nullopt;
    return left->pixelFrame.topLeft() + button->mapTo(&view, button->rect().center());
}

void pressRecordShortcut() { QProcess::execute("xdotool", {"key", "--clearmodifiers", "ctrl+shift+super+r"}); }

QStringList recordings() { return QDir(picturesFolder()).entryList({"Vellumark-*.mp4"}, QDir::Files, QDir::Name); }

}  // namespace

TEST(RecordingRealProcess, ShortcutRecordsOneDisplayThenBoth)
{
    QDir(picturesFolder()).removeRecursively();
    QFile::remove(realprocess::historyFile());
    {
        SettingsStore settings;
        RecordingConfig config;
        config.countdownSeconds = 1;
        config.systemAudioEnabled = true;
        config.save(settings);
    }
    QProcess tone;
    ASSERT_TRUE(realprocess::playTone(tone, 60));

    realprocess::RealVellumark app;
    ASSERT_TRUE(app.start());
    QThread::msleep(500);  // the hot keys are registered right after the window shows
    realprocess::Input input;
    ASSERT_TRUE(input.ok());
    const auto confirm = pickerButton("displayPickerConfirm", false);
    ASSERT_TRUE(confirm);

    // One display: the picker's Record, the countdown, the recording.
    pressRecordShortcut();
    QThread::msleep(800);
    input.click(*confirm);
    ASSERT_TRUE(waitFor([] { return recordings().size() == 1; }, 20000)) << "a recording starts after the countdown";
    QThread::msleep(1500);
    pressRecordShortcut();
    ASSERT_TRUE(waitFor([] { return historyItems().size() == 1; }, 20000));
    const QJsonObject item = historyItems()[0].toObject();
    EXPECT_EQ(item.value("kind").toString(), "recording");
    const QString name = item.value("fileName").toString();
    EXPECT_TRUE(QRegularExpression("^Vellumark-\\d{4}-\\d{2}-\\d{2}-\\d{6}\\.mp4$").match(name).hasMatch()) << name.toStdString();
    EXPECT_EQ(recordings(), QStringList{name});
    EXPECT_EQ(streamCodecs(picturesFolder() + "/" + name), (QStringList{"h264", "aac"}));
    EXPECT_GT(item.value("durationSeconds").toDouble(), 0.5);

    // Both displays: Select all, then Record; one file each.
    QThread::msleep(1200);  // a new file name needs a new second
    pressRecordShortcut();
    QThread::msleep(800);
    const auto all = pickerButton("displayPickerSelectAll", false);
    ASSERT_TRUE(all);
    input.click(*all);
    QThread::msleep(300);
    const auto confirmAll = pickerButton("displayPickerConfirm", true);
    ASSERT_TRUE(confirmAll);
    input.click(*confirmAll);
    ASSERT_TRUE(waitFor([] { return recordings().size() == 3; }, 30000));
    QThread::msleep(1500);
    pressRecordShortcut();
    ASSERT_TRUE(waitFor([] { return historyItems().size() == 3; }, 30000));
    QStringList names;
    for (const QJsonValue &v : historyItems()) names << v.toObject().value("fileName").toString();
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 3);
    const QSet<int> widths{historyItems()[0].toObject().value("pixelWidth").toInt(),
                           historyItems()[1].toObject().value("pixelWidth").toInt()};
    EXPECT_EQ(widths, (QSet<int>{1920, 1280}));
    tone.kill();
    tone.waitForFinished();
}
