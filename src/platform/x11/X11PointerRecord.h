#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct xcb_connection_t;

// The pointer's presses, releases and motion as the X server processed them,
// each with the root position it had then, and the moves of top-level windows
// in the same order, through the Record extension.
// Raw input events carry no position, and reading the pointer when one is
// handled gives where it is by then: on a busy machine a drag that is already
// over. Record needs two connections of its own, one of them blocked on the
// stream of recorded events; a thread reads that one and hands the events
// over in order. A window manager's frame that follows a drag is configured
// between the drag's events, so whether a drag moved a window is known
// however late the events are read.
class X11PointerRecord {
public:
    struct Event {
        // XCB_BUTTON_PRESS, XCB_BUTTON_RELEASE, XCB_MOTION_NOTIFY, or
        // XCB_CONFIGURE_NOTIFY / XCB_DESTROY_NOTIFY of a top-level window.
        uint8_t type = 0;
        uint8_t button = 0;  // for presses and releases
        int16_t x = 0;       // root position of the pointer, or of the window
        int16_t y = 0;
        uint16_t state = 0;  // modifiers and buttons held before the event
        uint32_t time = 0;
        uint32_t window = 0;  // the top-level window configured or destroyed
        uint16_t width = 0;   // its outer size, borders included
        uint16_t height = 0;
    };

    // `wake` is called on the reading thread whenever events start waiting.
    explicit X11PointerRecord(std::function<void()> wake);
    ~X11PointerRecord();
    X11PointerRecord(const X11PointerRecord &) = delete;
    X11PointerRecord &operator=(const X11PointerRecord &) = delete;

    // False where the server has no Record extension or refuses the context.
    bool start();
    void stop();
    bool isRunning() const { return m_thread.joinable(); }

    // The events waiting, oldest first.
    std::vector<Event> take();

private:
    void read(uint32_t context);
    // The top-level windows as they stand when the stream begins.
    std::vector<Event> topLevels() const;

    std::function<void()> m_wake;
    xcb_connection_t *m_control = nullptr;
    xcb_connection_t *m_data = nullptr;
    uint32_t m_context = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::deque<Event> m_waiting;
};
