// The real program shows its main window before it maps FFmpeg, Tesseract,
// the speech recogniser, libheif or OpenCV (all behind modules), and still records
// once the user asks: the recording opens the media module then and the file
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

constexpr const char *kOpenedOnFirstUse[] = {"/vellumark-media.so", "/vellumark-ocr.so", "/vellumark-heif.so",
                                             "/vellumark-segmentation.so", "/vellumark-camera.so", "/vellumark-gif.so",
                                             "/vellumark-speech.so", "/libavcodec.so",
                                             "/libavformat.so", "/libavutil.so", "/libswscale.so",
                                             "/libavfilter.so", "/libavdevice.so", "/libtesseract.so",
                                             "/libpocketsphinx.so", "/libheif.so", "/libopencv_dnn.so"};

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

// The first video stream's codec and how many frames decode from it, as
// "h264,31".
QString firstVideoStream(const QString &path)
{
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                        "stream=codec_name,nb_read_frames", "-of", "csv=p=0", path});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

TEST(StartUp, TheMainWindowShowsWithoutTheMediaLibrariesAndARecordingStillPlays)
{
    realprocess::freshRecordings();
    realprocess::RecordingVellumark app;
    ASSERT_TRUE(app.start());
    EXPECT_EQ(mappedOf(app.pid()), "") << "mapped before the main window showed";
    // The start block has run once the hot keys are taken.
    ASSERT_TRUE(realprocess::waitForRecordShortcut()) << "the recording shortcut was never taken";
    // A negative wait: the work the start leaves to workers (housekeeping,
    // the desktop's shortcuts) maps none of them either.
    QThread::msleep(1000);
    EXPECT_EQ(mappedOf(app.pid()), "") << "mapped while idle after the start";

    realprocess::Input input;
    ASSERT_TRUE(input.ok());
    ASSERT_TRUE(realprocess::beginLeftMonitorRecording(app, input));
    // A recording holds its first picture from its start: stopped at once,
    // it still has something to play.
    ASSERT_TRUE(realprocess::stopRecordingInto(1));
    EXPECT_NE(mappedOf(app.pid()).find("/libavcodec.so"), std::string::npos) << mappedOf(app.pid());
    const QStringList stream = firstVideoStream(picturesFolder() + QLatin1Char('/') + recordings().value(0)).split(',');
    ASSERT_EQ(stream.size(), 2) << stream.join(',').toStdString();
    EXPECT_EQ(stream[0], QStringLiteral("h264"));
    EXPECT_GE(stream[1].toInt(), 1) << "no frame plays";
}

}  // namespace
