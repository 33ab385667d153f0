// The real program shows its main window before it maps FFmpeg, Tesseract,
// libheif, the speech recogniser or the sound server's client, and still
// records once the user asks: the recording maps FFmpeg then and the file
// plays.
#include "app_desktop/DisplayPickerProbe.h"
#include "app_desktop/RealProcessDriver.h"
#include "app_desktop/RecordingRunSetup.h"
#include "platform/SettingsStore.h"
#include "recording/RecordingConfig.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <string>

namespace {

using realprocess::picturesFolder;
using realprocess::recordings;
using realprocess::historyItems;
using realprocess::waitFor;

constexpr const char *kOpenedOnFirstUse[] = {"/libavcodec.so", "/libavformat.so", "/libavutil.so", "/libswscale.so",
                                             "/libavfilter.so", "/libavdevice.so", "/libtesseract.so",
                                             "/libheif.so", "/libpocketsphinx.so", "/libpulse.so",
                                             "/libpulse-simple.so"};

// Those of the libraries above the process has mapped, space-separated.
std::string mappedOf(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly)) return "(no maps)";
    const QByteArray text = maps.readAll();
    std::string mapped;
    for (const char *library : kOpenedOnFirstUse)
        if (text.contains(library)) mapped += (mapped.empty() ? "" : " ") + std::string(library);
    return mapped;
}

QString firstVideoCodec(const QString &path)
{
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=codec_name", "-of", "csv=p=0", path});
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

TEST(StartUp, TheMainWindowShowsWithoutTheMediaLibrariesAndARecordingStillPlays)
{
    realprocess::freshRecordings();
    realprocess::RealVellumark app;
    ASSERT_TRUE(app.start());
#ifdef VELLUMARK_LAZY_LIBRARIES_ON
    EXPECT_EQ(mappedOf(app.pid()), "") << "mapped before the main window showed";
    // The start block, the tray and the hot keys are in place a moment later,
    // still without them.
    QThread::msleep(1000);
    EXPECT_EQ(mappedOf(app.pid()), "") << "mapped while idle after the start";
#endif

    realprocess::Input input;
    ASSERT_TRUE(input.ok());
    const auto confirm = realprocess::displayPickerButton("displayPickerConfirm", false);
    ASSERT_TRUE(confirm);
    QProcess::execute("xdotool", {"key", "--clearmodifiers", "ctrl+shift+super+r"});
    QThread::msleep(800);
    input.click(*confirm);
    ASSERT_TRUE(waitFor([] { return recordings().size() == 1; }, 20000)) << "a recording starts after the countdown";
    QThread::msleep(1500);
    QProcess::execute("xdotool", {"key", "--clearmodifiers", "ctrl+shift+super+r"});
    ASSERT_TRUE(waitFor([] { return historyItems().size() == 1; }, 20000));
    EXPECT_NE(mappedOf(app.pid()).find("/libavcodec.so"), std::string::npos) << mappedOf(app.pid());
    EXPECT_EQ(firstVideoCodec(picturesFolder() + QLatin1Char('/') + recordings().value(0)), QStringLiteral("h264"));
}

}  // namespace
