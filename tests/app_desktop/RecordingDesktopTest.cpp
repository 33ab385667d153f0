// Recording from the coordinator on the test desktop with the real screen
// recorder, the real global input and PulseAudio: the files are decoded back
// and the on-screen aids are looked for in the recorded frames.
#include "app/AppFixture.h"
#include "common/StateWait.h"
#include "recording/ScreenRecorder.h"
#include "capture/DisplayPickerOverlayController.h"
#include "app/flows/RecordingFlows.h"
#include "app_desktop/RealProcessDriver.h"
#include "common/X11TestWindow.h"
#include "platform/x11/X11Displays.h"
#include "platform/x11/X11ScreenGrabber.h"
#include "recording/ClickHighlightOverlayController.h"
#include "recording/KeystrokeOverlayController.h"
#include "recording/RecordingPrepOverlayController.h"

#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {

// Calls `frame` with every decoded picture of the file's video track.
bool forEachFrame(const QString &path, const std::function<void(const QImage &)> &frame)
{
    AVFormatContext *fmt = nullptr;
    if (avformat_open_input(&fmt, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) return false;
    avformat_find_stream_info(fmt, nullptr);
    // Only this stream's packets reach the decoder below; packets of a sound track in the same
    // file are read and dropped.
    const int vi = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (vi < 0) return false;
    const AVCodec *codec = avcodec_find_decoder(fmt->streams[vi]->codecpar->codec_id);
    AVCodecContext *dec = avcodec_alloc_context3(codec);
    // For H.264 in MP4 the picture parameters are stored in the stream header, not in the packets,
    // so they must be copied before the decoder is opened.
    avcodec_parameters_to_context(dec, fmt->streams[vi]->codecpar);
    avcodec_open2(dec, codec, nullptr);
    AVPacket *pkt = av_packet_alloc();
    AVFrame *f = av_frame_alloc();
    SwsContext *sws = nullptr;
    // One packet can give no picture, one or several, so this takes pictures until the decoder has
    // no more to hand out. It runs after each accepted packet and once more at the end.
    auto drain = [&] {
        while (avcodec_receive_frame(dec, f) == 0) {
            QImage img(f->width, f->height, QImage::Format_RGB32);
            // Size stays the same, so only the colour format is converted. The BGRA byte order is
            // how Format_RGB32 lies in memory on a little-endian machine, which lets the scaler
            // write straight into the QImage.
            sws = sws_getCachedContext(sws, f->width, f->height, AVPixelFormat(f->format), f->width, f->height,
                                       AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
            uint8_t *dst[] = {img.bits()};
            int stride[] = {int(img.bytesPerLine())};
            sws_scale(sws, f->data, f->linesize, 0, f->height, dst, stride);
            frame(img);
        }
    };
    while (av_read_frame(fmt, pkt) >= 0) {
        if (pkt->stream_index == vi && avcodec_send_packet(dec, pkt) == 0) drain();
        // Each packet read holds its own reference to data, also when it belongs to another
        // stream, so it is released on every pass.
        av_packet_unref(pkt);
    }
    // A null packet tells the decoder that the file has ended. It then gives out the pictures it
    // still held back for reordering; without this the last frames would be missing from the
    // counts.
    avcodec_send_packet(dec, nullptr);
    drain();
    sws_freeContext(sws);
    av_frame_free(&f);
    av_packet_free(&pkt);
    avcodec_free_context(&dec);
    avformat_close_input(&fmt);
    return true;
}

// Gives one codec name per stream, in the order of the file, so comparing the whole list checks
// the number of tracks as well as their kind. The list is empty when ffprobe prints nothing.
QStringList streamCodecs(const QString &path)
{
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", path});
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// Counts matching pixels in the ring between two radii, both included, by comparing squared
// distances. With radii 10 and 35 the limits are 100 and 1225: an offset of (20, 20) gives 800 and
// counts, (5, 5) gives 50 and (30, 30) gives 1800, and both are left out. Parts of the ring beyond
// the picture's edge are skipped before any pixel is read.
int countPixels(const QImage &img, QPoint centre, int inner, int outer, const std::function<bool(QRgb)> &match)
{
    int n = 0;
    for (int y = centre.y() - outer; y <= centre.y() + outer; ++y)
        for (int x = centre.x() - outer; x <= centre.x() + outer; ++x) {
            const int d2 = (x - centre.x()) * (x - centre.x()) + (y - centre.y()) * (y - centre.y());
            if (d2 < inner * inner || d2 > outer * outer || !img.rect().contains(x, y)) continue;
            if (match(img.pixel(x, y))) ++n;
        }
    return n;
}

// Mid grey, 128 in each channel: neither dark nor light for the chip check, neither red nor orange
// for the ring checks. A bare backdrop therefore adds nothing to those counts.
constexpr QRgb kBackground = 0xFF808080;

class RecordingDesktopTest : public AppFixture {
protected:
    // Builds the state around real displays and a real recorder, and waits until its services run
    // and the history is loaded. With pickAll the display picker is replaced by a callback that at
    // once chooses every display listed.
    std::unique_ptr<AppState> makeState(bool pickAll = false)
    {
        auto services = RecordingFlowServices::production();
        services.displays = std::make_shared<X11Displays>();
        if (pickAll)
            services.pickDisplays = [](const std::vector<RecordableDisplay> &list, auto choice) { choice(list); };
        auto f = std::make_shared<RecordingFlows>(std::move(services));
        // The local shared pointer ends with this method, so this plain pointer is good only while
        // the object handed over in the dependencies is kept alive. Tests use it only while their
        // state exists.
        flows = f.get();
        AppStateDependencies d = dependencies();
        d.displays = std::make_shared<X11Displays>();
        recorder = std::make_shared<ScreenRecorder>();
        d.screenRecorder = recorder;
        d.recordingFlows = f;
        auto state = std::make_unique<AppState>(std::move(d));
        AppState *raw = state.get();
        EXPECT_TRUE(pumpUntil([raw] { return raw->servicesStarted() && raw->historyFlows().isLoaded(); }));
        state->setHideUIWhileRecording(false);
        return state;
    }
    RecordingFlows *flows = nullptr;
    std::shared_ptr<ScreenRecorder> recorder;
};

}  // namespace

TEST_F(RecordingDesktopTest, ClicksAndKeysShowInTheRecordedFramesWithoutDarkeningThem)
{
    X11TestWindow::Options options;
    // The backdrop starts at the screen's origin, so a click position on the screen is also the
    // pixel position in the recorded frames.
    options.geometry = QRect(0, 0, 1920, 1080);
    options.paint = [](int, int) { return kBackground; };
    // The window manager leaves such a window alone: no frame is added and it isn't moved, so the
    // grey covers exactly the given rectangle.
    options.overrideRedirect = true;
    X11TestWindow backdrop(options);
    ASSERT_TRUE(backdrop.waitShown());

    // Sound playing into the default sink, so the system audio has something to record.
    QProcess tone;
    ASSERT_TRUE(realprocess::playTone(tone, 20));
    // The tone counts once the sound server plays it, which a busy machine
    // can take a while to do.
    ASSERT_TRUE(pumpUntil([] {
        // Each try runs a fresh pactl; an empty list means nothing is playing yet.
        QProcess list;
        list.start("pactl", {"list", "short", "sink-inputs"});
        return list.waitForFinished(-1) && !list.readAllStandardOutput().trimmed().isEmpty();
    }));
    auto state = makeState();
    RecordingConfig c = state->recordingConfig();
    c.countdownSeconds = 0;
    c.highlightClicks = true;
    c.showKeystrokes = true;
    c.systemAudioEnabled = true;
    c.showCursor = false;
    state->setRecordingConfig(c);
    state->handleHotkey(HotkeyAction::recordToggle);
    // Two monitors: the picker asks; the first one is taken here.
    ASSERT_TRUE(pumpUntil([&] { return flows->displayPicker() && flows->displayPicker()->store(); }));
    flows->displayPicker()->confirm();
    ASSERT_TRUE(pumpUntil([&] { return state->recordingSession().phase == RecordingPhase::recording && !flows->isStarting(); }));
    ASSERT_NE(flows->clickHighlights().window(), nullptr);
    EXPECT_EQ(flows->clickHighlights().window()->blend(), recordingoverlay::Blend::shaped) << "no compositor under openbox";

    EXPECT_TRUE(recorder->activeConfig().systemAudioEnabled) << state->lastCaptureError().value_or("").toStdString();
    realprocess::Input input;
    ASSERT_TRUE(input.ok());
    // Each aid is on screen, and the recording holds pictures of it, before
    // the next input is made.
    auto recordsMore = [&] {
        // The target is set at the time of the call: with 40 pictures captured it waits for 42. A
        // picture already under way at the call may predate the aid, so one more would not be
        // enough.
        const int64_t target = recorder->counters().captured + 2;
        return pumpUntil([&] { return recorder->counters().captured >= target; });
    };
    // Looks at the model's pulses, not at pixels; the drawn rings are checked later in the decoded
    // file. The button is compared because the left click's pulse may still be listed when the
    // right one is awaited.
    auto ringFor = [&](bool rightClick) {
        return pumpUntil([&] {
            const auto &pulses = flows->clickHighlights().model().pulses();
            return std::any_of(pulses.begin(), pulses.end(), [&](const ClickPulse &p) { return p.isRightClick == rightClick; });
        });
    };
    ASSERT_TRUE(recordsMore());
    // Far enough apart that the 35-pixel search circles cannot overlap, and clear of the chip area
    // and of the four points probed for darkening.
    const QPoint left(600, 400), right(1300, 700);
    input.click(left, 1);
    ASSERT_TRUE(ringFor(false)) << "the left click showed no ring";
    ASSERT_TRUE(recordsMore());
    input.click(right, 3);
    ASSERT_TRUE(ringFor(true)) << "the right click showed no ring";
    ASSERT_TRUE(recordsMore());
    // The chip's place at the lower left, and what it looks like there: dark
    // with light lettering.
    const QRect kChipArea(44, 1080 - 48 - 72, 256, 72);
    // Origin is the screen position of the image's top left pixel. For the grab of the chip area,
    // screen point (44, 960) reads pixel (0, 0); whole frames pass (0, 0) and read it unshifted.
    // Every second pixel is sampled both ways, 128 by 36 or 4608 in all, and both the dark and the
    // light minimum must be passed, so a plain dark patch is not taken for a chip.
    const auto showsChip = [&](const QImage &img, QPoint origin) {
        int dark = 0, light = 0;
        for (int y = kChipArea.top(); y <= kChipArea.bottom(); y += 2)
            for (int x = kChipArea.left(); x <= kChipArea.right(); x += 2) {
                const int v = qGray(img.pixel(x - origin.x(), y - origin.y()));
                dark += v < 70;
                light += v > 200;
            }
        return dark > 200 && light > 10;
    };
    bool sawChip = false;
    input.chord({XKB_KEY_Super_L, XKB_KEY_c});
    pumpUntil([&] {
        for (const auto &chip : flows->keystrokes().model().chips())
            if (chip.label == QStringLiteral("Super+C")) sawChip = true;
        return sawChip;
    });
    ASSERT_TRUE(sawChip) << "the keystroke display never showed Super+C";
    // The chip as it is drawn on the screen, not only in the model: the
    // recording holds what the screen shows.
    EXPECT_TRUE(pumpUntil([&] {
        // A failed grab counts as not shown yet and is tried again.
        const auto shown = X11ScreenGrabber().grabRoot(kChipArea);
        return shown && showsChip(*shown, kChipArea.topLeft());
    })) << "the chip never showed on the screen";
    ASSERT_TRUE(recordsMore());
    const QString file = *state->recordingSession().outputURL;
    state->handleHotkey(HotkeyAction::recordToggle);
    // The history entry marks the end of saving, so the file is probed and decoded only after it
    // appears.
    ASSERT_TRUE(pumpUntil([&] { return state->history().items.size() == 1; }));

    tone.kill();
    tone.waitForFinished();
    EXPECT_EQ(streamCodecs(file), (QStringList{"h264", "aac"})) << state->lastCaptureError().value_or("").toStdString();
    int redFrames = 0, orangeFrames = 0, chipFrames = 0, darkened = 0, frames = 0;
    // The limits are wide because compression shifts colours. A pixel of (230, 60, 50) is red;
    // (250, 150, 20) is orange and fails as red through its green value.
    const auto isRed = [](QRgb p) { return qRed(p) > 180 && qGreen(p) < 110 && qBlue(p) < 110; };
    const auto isOrange = [](QRgb p) { return qRed(p) > 190 && qGreen(p) > 100 && qGreen(p) < 190 && qBlue(p) < 90; };
    ASSERT_TRUE(forEachFrame(file, [&](const QImage &img) {
        ++frames;
        // The ring searched holds roughly 3500 pixels, so just over 20 matches let a thin or
        // fading circle count.
        if (countPixels(img, left, 10, 35, isRed) > 20) ++redFrames;
        if (countPixels(img, right, 10, 35, isOrange) > 20) ++orangeFrames;
        if (showsChip(img, QPoint(0, 0))) ++chipFrames;
        // Away from the aids the picture is the backdrop, never dimmed.
        for (QPoint p : {QPoint(100, 100), QPoint(1800, 150), QPoint(960, 540), QPoint(1700, 900)})
            if (qGray(img.pixel(p)) < qGray(kBackground) - 12) ++darkened;
    }));
    // Needed for the darkening check too: with no decoded pictures that count would be zero and
    // prove nothing.
    EXPECT_GT(frames, 5);
    EXPECT_GT(redFrames, 0) << "a red ring at the left click";
    EXPECT_GT(orangeFrames, 0) << "an orange ring at the right click";
    EXPECT_GT(chipFrames, 0) << "the Super+C chip at the lower left";
    // This counts probes, four in each frame. A grey below 116, which is 128 less 12, adds one, so
    // a single dimmed point in one frame fails the test, while small compression errors pass.
    EXPECT_EQ(darkened, 0);
}

TEST_F(RecordingDesktopTest, TwoDisplaysGiveTwoFilesAndTwoEntries)
{
    auto state = makeState(true);
    RecordingConfig c = state->recordingConfig();
    c.countdownSeconds = 0;
    state->setRecordingConfig(c);
    flows->startRecording();
    ASSERT_TRUE(pumpUntil([&] { return state->recordingSession().phase == RecordingPhase::recording && !flows->isStarting(); }));
    QTest::qWait(700);  // lets time pass
    flows->stopRecording();
    ASSERT_TRUE(pumpUntil([&] { return state->history().items.size() == 2; }));
    EXPECT_EQ(state->lastCaptureNotice(), QStringLiteral("Saved 2 recordings (one per display)."));
    // The later entry stands first in the history, so the first display's file is at index 1, as
    // the widths below confirm.
    const QString first = *state->history().items[1].fileURL, second = *state->history().items[0].fileURL;
    EXPECT_TRUE(QRegularExpression("/Vellumark-\\d{4}-\\d\\d-\\d\\d-\\d{6}\\.mp4$").match(first).hasMatch()) << first.toStdString();
    // Names are stamped to the second. Two files of the same second end in 142530.mp4 and
    // 142530-2.mp4; if the second turns over between them, the other ends in 142531.mp4 with no
    // suffix.
    EXPECT_TRUE(QRegularExpression("/Vellumark-\\d{4}-\\d\\d-\\d\\d-\\d{6}(-2)?\\.mp4$").match(second).hasMatch()) << second.toStdString();
    EXPECT_NE(first, second);
    EXPECT_EQ(state->history().items[1].pixelWidth, 1920);
    EXPECT_EQ(state->history().items[0].pixelWidth, 1280);
    for (const QString &f : {first, second}) EXPECT_EQ(streamCodecs(f), QStringList{"h264"});
}

TEST_F(RecordingDesktopTest, EscapeCancelsTheCountdownWhileOtherKeysReachTheFocusedWindow)
{
    QLineEdit field;
    field.setWindowTitle("Typing target");
    field.setGeometry(300, 300, 300, 40);
    field.show();
    field.activateWindow();
    // The field must have the keyboard focus before any key is sent, or the typed x would have
    // nowhere to arrive.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&field, statewait::untilItHolds()));
    auto state = makeState();
    RecordingConfig c = state->recordingConfig();
    // Long enough for both key presses to fall inside the countdown.
    c.countdownSeconds = 10;
    state->setRecordingConfig(c);
    flows->prepareDisplayRecording({currentRecordableDisplays(*state->dependencies().displays).front()});
    ASSERT_TRUE(flows->isRecordingPrepPending());
    ASSERT_EQ(flows->prepOverlay().windows().size(), 1u);
    RecordingPrepOverlayView *view = flows->prepOverlay().windows()[0];
    EXPECT_EQ(view->blend(), recordingoverlay::Blend::shaped);
    // Qt returns an empty region when no mask is set, and an empty region contains no point.
    // Without this check the next one would pass on an unmasked window that covers the whole
    // screen.
    EXPECT_FALSE(view->mask().isEmpty());
    EXPECT_FALSE(view->mask().contains(QPoint(60, 60))) << "the screen shows through outside the frame and the card";

    realprocess::Input input;
    ASSERT_TRUE(input.ok());
    // The ordinary key goes first: it must reach the field and leave the countdown running, which
    // shows that the later cancel comes from Escape alone.
    input.chord({XKB_KEY_x});
    ASSERT_TRUE(pumpUntil([&] { return field.text() == "x"; }));
    EXPECT_TRUE(flows->isRecordingPrepPending());
    input.chord({XKB_KEY_Escape});
    ASSERT_TRUE(pumpUntil([&] { return !flows->isRecordingPrepPending(); }));
    EXPECT_EQ(state->lastCaptureNotice(), QStringLiteral("Recording cancelled."));
    EXPECT_TRUE(flows->prepOverlay().windows().empty());
    QTest::qWait(200);  // a negative wait: nothing records after the cancel
    EXPECT_EQ(state->recordingSession().phase, RecordingPhase::idle);
    // The recorder and its file may be cleaned up after the notice appears, so both are waited for
    // rather than checked once.
    EXPECT_TRUE(pumpUntil([&] { return !recorder->isRecording(); })) << "what the countdown got ready is undone";
    EXPECT_TRUE(pumpUntil([&] {
        return QDir(state->recordingsDirectory()).entryList({QStringLiteral("*.mp4")}, QDir::Files).isEmpty();
    })) << "and its file removed";
}

TEST_F(RecordingDesktopTest, WithACompositorTheAidsAreTranslucent)
{
    // Owning the compositing manager's selection is what tells programs one runs.
    XConnection conn;
    ASSERT_TRUE(conn.ok());
    // This window is never mapped and takes input only, so nothing of it shows; it exists to own
    // the selection.
    const xcb_window_t owner = xcb_generate_id(conn);
    xcb_create_window(conn, XCB_COPY_FROM_PARENT, owner, conn.root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(conn, owner, conn.atom("_NET_WM_CM_S0"), XCB_CURRENT_TIME);
    // Requests wait in a local buffer until flushed. The server must know the owner before the
    // state and its overlay are made, since the overlay's blend depends on it.
    xcb_flush(conn);
    auto state = makeState();
    RecordingConfig c = state->recordingConfig();
    c.countdownSeconds = 10;
    state->setRecordingConfig(c);
    flows->prepareDisplayRecording({currentRecordableDisplays(*state->dependencies().displays).front()});
    ASSERT_EQ(flows->prepOverlay().windows().size(), 1u);
    RecordingPrepOverlayView *view = flows->prepOverlay().windows()[0];
    EXPECT_EQ(view->blend(), recordingoverlay::Blend::translucent);
    EXPECT_TRUE(view->testAttribute(Qt::WA_TranslucentBackground));
    // Here the window keeps its full shape and transparency lets the screen through, the reverse
    // of the shaped overlay in the Escape test.
    EXPECT_TRUE(view->mask().isEmpty());
    flows->cancelRecordingPrep();
    // Destroying the owner gives up the selection, so tests that follow on the same display find
    // no compositor again.
    xcb_destroy_window(conn, owner);
    xcb_flush(conn);
}
