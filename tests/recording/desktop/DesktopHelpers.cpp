/*
 * Gives the desktop tests an X window, a tone playing into the default sink and a listener on that
 * sink's sound. The window's calls go through its own connection, and those that change its look
 * or size wait for a reply, so the server has handled them before the test goes on. The player
 * runs a thread that generates, writes and times blocks until it is stopped. The listener keeps
 * the loudest peak heard so far and wakes a waiting test when it rises.
 */
#include "DesktopHelpers.h"

#include <pulse/simple.h>

#include <chrono>
#include <algorithm>
#include <cmath>

TestWindow::TestWindow(int x, int y, int w, int h, bool overrideRedirect, uint32_t colour)
{
    m_conn = new XConnection();
    if (!m_conn->ok()) return;
    m_window = xcb_generate_id(*m_conn);
    const uint32_t mask = XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT;
    // The server reads the values in ascending order of the mask bits, so the colour must come
    // before the redirect flag.
    const uint32_t values[] = {colour, overrideRedirect ? 1u : 0u};
    xcb_create_window(*m_conn, XCB_COPY_FROM_PARENT, m_window, m_conn->root(), static_cast<int16_t>(x),
                      static_cast<int16_t>(y), static_cast<uint16_t>(w), static_cast<uint16_t>(h), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, m_conn->screen()->root_visual, mask, values);
    const char title[] = "Vellumark recording test";
    xcb_change_property(*m_conn, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        sizeof title - 1, title);
    xcb_map_window(*m_conn, m_window);
    xcb_flush(*m_conn);
}

TestWindow::~TestWindow() { kill(); }

void TestWindow::kill()
{
    // Deleting a null pointer does nothing, so the destructor may run after a test has already
    // called this.
    delete m_conn;
    m_conn = nullptr;
}

void TestWindow::fill(uint32_t colour)
{
    if (!m_conn) return;
    xcb_change_window_attributes(*m_conn, m_window, XCB_CW_BACK_PIXEL, &colour);
    // A new background pixel does not repaint by itself; clearing does, and a width and height of
    // 0 reach to the window's far edges.
    xcb_clear_area(*m_conn, 0, m_window, 0, 0, 0, 0);
    // Wait for the server: the colour is on screen when this returns.
    XReply<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(*m_conn, xcb_get_input_focus(*m_conn), nullptr));
}

void TestWindow::resize(int w, int h)
{
    if (!m_conn) return;
    const uint32_t values[] = {static_cast<uint32_t>(w), static_cast<uint32_t>(h)};
    xcb_configure_window(*m_conn, m_window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    XReply<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(*m_conn, xcb_get_input_focus(*m_conn), nullptr));
}

bool TestWindow::waitViewable(int ms)
{
    // Only the sleeps are counted, not the round trips, so the real wait can be somewhat longer
    // than `ms`.
    for (int waited = 0; waited < ms && m_conn; waited += 20) {
        XReply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(*m_conn, xcb_get_window_attributes(*m_conn, m_window), nullptr));
        if (a && a->map_state == XCB_MAP_STATE_VIEWABLE) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TonePlayer::TonePlayer(Generator generate, BlockTimer onBlock, std::chrono::milliseconds lead)
{
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_FLOAT32LE;
    spec.rate = 48000;
    spec.channels = 2;
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    // In bytes: 48 frames a millisecond, two channels, four bytes a sample, so a lead of 1000 ms
    // asks for 384000. The fields set to -1 are left to the server.
    attr.tlength = static_cast<uint32_t>(48 * lead.count() * 2 * sizeof(float));
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(-1);
    int error = 0;
    pa_simple *pa = pa_simple_new(nullptr, "Vellumark test", PA_STREAM_PLAYBACK, nullptr, "tone", &spec, nullptr, &attr, &error);
    if (!pa) return;
    m_ok = true;
    const int64_t leadFrames = 48 * lead.count();
    m_thread = std::thread([this, pa, leadFrames, generate = std::move(generate), onBlock = std::move(onBlock)] {
        std::vector<float> block(480 * 2);
        int64_t frame = 0;
        int err = 0;
        while (!m_stop.load()) {
            generate(frame, 480, block.data());
            // Blocks while the buffer is full, which paces the loop to the speed of playback.
            if (pa_simple_write(pa, block.data(), block.size() * sizeof(float), &err) < 0) break;
            // The latency covers everything written so far.
            const pa_usec_t latency = pa_simple_get_latency(pa, &err);
            // Microseconds become frames at 48 a millisecond. With a lead of 1000 ms the check
            // begins after 96000 frames, once the buffer has had time to fill, and trips below
            // 12000 frames, or 250 ms.
            if (frame > 2 * leadFrames && static_cast<int64_t>(latency) * 48 / 1000 < leadFrames / 4) m_ranDry = true;
            if (onBlock) {
                // The block's first sample plays one block earlier than its end.
                const int64_t now = monotonicNowNs();
                onBlock(frame, 480, now + static_cast<int64_t>(latency) * 1000 - 10'000'000);
            }
            frame += 480;
        }
        // Drops the sound still queued, so stopping does not wait for the whole lead to play out.
        pa_simple_flush(pa, &err);
        pa_simple_free(pa);
    });
}

TonePlayer::~TonePlayer() { stop(); }

MonitorListener::MonitorListener() : m_capture(makePulseAudioCapture(AudioSourceKind::systemAudio))
{
    m_started = m_capture->start(
                             [this](AudioChunk &&chunk) {
                                 float peak = 0;
                                 for (float v : chunk.samples) peak = std::max(peak, std::abs(v));
                                 std::lock_guard lock(m_mutex);
                                 // The peak only ever rises, so a short sound still counts for a
                                 // wait that begins after it has ended.
                                 if (peak <= m_loudest) return;
                                 m_loudest = peak;
                                 m_heard.notify_all();
                             },
                             {})
                    .has_value();
}

MonitorListener::~MonitorListener() { m_capture->stop(); }

bool MonitorListener::waitForSound(float peak)
{
    if (!m_started) return false;
    std::unique_lock lock(m_mutex);
    return m_heard.wait_for(lock, std::chrono::milliseconds(statewait::untilItHolds()),
                            [&] { return m_loudest > peak; });
}

void TonePlayer::stop()
{
    // The flag must be set before the join, or the thread would go on writing and the join would
    // not return.
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
}

TonePlayer::Generator sineTone(double hz, float amplitude)
{
    return [hz, amplitude](int64_t first, int frames, float *out) {
        for (int i = 0; i < frames; ++i) {
            // The phase comes from the absolute frame number, so a block starting at frame 480
            // carries on exactly where the one before ended, without a click.
            const float v = amplitude * static_cast<float>(std::sin(2 * M_PI * hz * static_cast<double>(first + i) / 48000.0));
            out[2 * i] = out[2 * i + 1] = v;
        }
    };
}
