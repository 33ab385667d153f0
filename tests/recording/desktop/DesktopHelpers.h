#pragma once
#include "common/StateWait.h"
#include "platform/AudioCapture.h"
#include "platform/x11/XConnection.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A plain X window owned by its own connection, outside Qt: closing the
// connection destroys the window, as a crashing client would.
class TestWindow {
public:
    TestWindow(int x, int y, int w, int h, bool overrideRedirect, uint32_t colour = 0x000000);
    ~TestWindow();
    uint32_t id() const { return m_window; }
    void fill(uint32_t colour);
    // Asks for a new size, as an application would; the window manager
    // answers by resizing the window and its frame.
    void resize(int w, int h);
    void kill();  // disconnects the owning client
    bool waitViewable(int ms = statewait::untilItHolds());

private:
    XConnection *m_conn = nullptr;
    uint32_t m_window = 0;
};

// Plays sound into the default sink (the test desktop's null sink) from a
// generator, 10 ms at a time, and reports for each block when its first
// sample reaches the sink, on the monotonic clock. The sink holds `lead` of
// sound ahead: a second by default, so that a busy machine, slow to feed it,
// never leaves a hole in the tone; a test that times blocks as they play
// asks for less.
class TonePlayer {
public:
    // generate(firstFrame, frames, out) fills interleaved stereo floats.
    using Generator = std::function<void(int64_t firstFrame, int frames, float *out)>;
    using BlockTimer = std::function<void(int64_t firstFrame, int frames, int64_t playTimeNs)>;
    explicit TonePlayer(Generator generate, BlockTimer onBlock = {},
                        std::chrono::milliseconds lead = std::chrono::milliseconds(1000));
    ~TonePlayer();
    bool ok() const { return m_ok.load(); }
    // The sink's buffer ran (nearly) dry once it had been filled: a machine
    // too busy to feed it may have left a hole in what was played.
    bool ranDry() const { return m_ranDry.load(); }
    void stop();

private:
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_ok{false};
    std::atomic<bool> m_ranDry{false};
    std::thread m_thread;
};

// Listens to the default sink's monitor, as another program would. The
// test desktop's null sink hands sound to a monitor's new listener only from
// its next wake-up (up to two seconds, longer on a busy machine); with a
// listener staying, it wakes often, so a recording's own listener hears the
// sink at once, as after a recording's countdown.
class MonitorListener {
public:
    MonitorListener();
    ~MonitorListener();
    // Until the monitor has handed over sound louder than `peak`.
    bool waitForSound(float peak);

private:
    std::unique_ptr<AudioCapture> m_capture;
    std::mutex m_mutex;
    std::condition_variable m_heard;
    float m_loudest = 0;  // under m_mutex
    bool m_started = false;
};

// A steady sine tone.
TonePlayer::Generator sineTone(double hz, float amplitude);
