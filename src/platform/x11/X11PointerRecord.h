#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct xcb_connection_t;

// The pointer's presses, releases and motion as the X server processed them,
// each with the root position it had then, and the moves of top-level windows
// in the same order, through the Record extension. Raw input events carry no
// position, and reading the pointer when one is handled gives where it is by
// then: on a busy machine a drag that is already over. A window manager's
// frame that follows a drag is configured between the drag's events, so
// whether a drag moved a window is known however late the events are read.
//
// Record needs two connections of its own, one of them given over to the
// stream of recorded events; a thread reads that one and hands the events
// over in order. Stopping never waits for the server (another client may
// hold it grabbed): the stream ends on its own and its thread with it.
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
        bool overrideRedirect = false;  // a window no window manager moves (menus, overlays)
    };

    // `wake` is called on the reading thread whenever events start waiting,
    // never after stop() has returned.
    explicit X11PointerRecord(std::function<void()> wake);
    ~X11PointerRecord();
    X11PointerRecord(const X11PointerRecord &) = delete;
    X11PointerRecord &operator=(const X11PointerRecord &) = delete;

    // False where the server has no Record extension or refuses the context.
    // Input from the moment it returns is recorded.
    bool start();
    void stop();
    bool isRunning() const { return m_stream != nullptr; }

    // The events waiting, oldest first.
    std::vector<Event> take();
    // Pointer input came (its raw event was seen): makes the server send
    // what it recorded of it now. The server passes recorded events on only
    // when it also has other output to send; this gives it some.
    void nudge();

    // The reading thread's share.
    struct Stream;

private:
    std::vector<Event> topLevels() const;

    std::function<void()> m_wake;
    xcb_connection_t *m_control = nullptr;
    std::shared_ptr<Stream> m_stream;
};
