#pragma once
#include "platform/WindowList.h"

#include <QImage>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The window manager's windows, kept current from the display server's own
// notices while it runs: a reader gets them as they are now without asking
// the server anything, however many windows are open.
class WindowWatch {
public:
    struct Snapshot {
        std::vector<WindowInfo> windows;  // front-most first, as WindowLister::windows() lists them
        std::optional<int64_t> currentDesktop;
        uint32_t activeWindow = 0;
        uint64_t serial = 0;              // rises with every change taken in
    };
    struct Options {
        // Window icons are read at the size nearest this, once per change.
        int iconSize = 64;
        // Called on the watching thread with listed windows whose pixels may
        // have changed since it was last told (drawn into, resized, shown,
        // newly listed): every window once after the first reading. See
        // tellEveryChange.
        std::function<void(const std::vector<uint32_t> &windows)> contentChanged;
    };

    virtual ~WindowWatch() = default;
    // Starts following the windows on a thread and a display connection of
    // its own; nothing when already running.
    virtual void start(Options options) = 0;
    // Stops and forgets what it knew; returns once the thread has ended.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    // The windows as last taken in; none while stopped or before the first
    // reading is complete.
    virtual std::optional<Snapshot> snapshot() const = 0;
    // The windows with every notice the server sent until now taken in (one
    // round trip of the watch's own connection, and the reading of what it
    // brought); a caller that must not wait calls snapshot(). Blocks, so
    // never on the GUI thread.
    virtual std::optional<Snapshot> currentSnapshot() = 0;
    // Any thread. Off (the start): a window's pixels changing is told once,
    // and the window is not heard from again until this is turned on, so a
    // window drawing without pause costs nothing. On: every change is told.
    virtual void tellEveryChange(bool every) { (void)every; }
    // Drops, untold, the pixel changes the server reported until now: those
    // that letting go of held windows (ScreenGrabber::holdWindowPixels)
    // made, which are no change of what the windows show. Blocks like
    // currentSnapshot(), so never on the GUI thread.
    virtual void forgetContentChanges() {}
    // A listed window's own icon (_NET_WM_ICON) at the size asked for; a
    // null image when it has none or is not listed.
    virtual QImage icon(uint32_t window) const = 0;
};
