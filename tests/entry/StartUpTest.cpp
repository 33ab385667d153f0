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

// Whether the program shows its full-screen overlay (the display picker) on
// the monitor with this frame: an override-redirect window of its own that
// covers it.
bool overlayCovers(qint64 pid, QRect monitor)
{
    XConnection c;
    XReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, c.root()), nullptr));
    if (!tree) return false;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        XReply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr));
        if (!a || !a->override_redirect || a->map_state != XCB_MAP_STATE_VIEWABLE) continue;
        const auto pids = x11::cardinals(c, children[i], c.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
        if (pids.empty() || qint64(pids[0]) != pid) continue;
        XReply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr));
        if (g && QRect(g->x, g->y, g->width, g->height) == monitor) return true;
    }
    return false;
}

TEST(StartUp, TheMainWindowShowsWithoutTheMediaLibrariesAndARecordingStillPlays)
{
    realprocess::freshRecordings();
    realprocess::RealVellumark app;
    ASSERT_TRUE(app.start());
#ifdef VELLUMARK_LAZY_LIBRARIES_ON
    EXPECT_EQ(mappedOf(app.pid()), "") << "mapped before the main window showed";
#endif
    // The start block has run once the hot keys are taken.
    ASSERT_TRUE(realprocess::waitForRecordShortcut()) << "the recording shortcut was never taken";
#ifdef VELLUMARK_LAZY_LIBRARIES_ON
    // A negative wait: the work the start leaves to workers (housekeeping,
    // the desktop's shortcuts) maps none of them either.
    QThread::msleep(1000);
    EXPECT_EQ(mappedOf(app.pid()), "") << "mapped while idle after the start";
#endif

    realprocess::Input input;
    ASSERT_TRUE(input.ok());
    const auto confirm = realprocess::displayPickerButton("displayPickerConfirm", false);
    ASSERT_TRUE(confirm);
    // The picker's overlay on the display the probe laid out.
    X11Displays provider;
    const auto left = screenForDisplayID(currentRecordableDisplays(provider).front().id, provider.displays());
    ASSERT_TRUE(left);
    realprocess::pressRecordShortcut();
    ASSERT_TRUE(waitFor([&] { return overlayCovers(app.pid(), left->pixelFrame); })) << "the shortcut showed no display picker";
    input.click(*confirm);
    ASSERT_TRUE(waitFor([] { return recordings().size() == 1; })) << "a recording starts after the countdown";
    // A recording holds its first picture from its start: stopped at once,
    // it still has something to play.
    realprocess::pressRecordShortcut();
    ASSERT_TRUE(waitFor([] { return historyItems().size() == 1; })) << "the recording never reached the history";
    EXPECT_NE(mappedOf(app.pid()).find("/libavcodec.so"), std::string::npos) << mappedOf(app.pid());
    const QStringList stream = firstVideoStream(picturesFolder() + QLatin1Char('/') + recordings().value(0)).split(',');
    ASSERT_EQ(stream.size(), 2) << stream.join(',').toStdString();
    EXPECT_EQ(stream[0], QStringLiteral("h264"));
    EXPECT_GE(stream[1].toInt(), 1) << "no frame plays";
}

}  // namespace
