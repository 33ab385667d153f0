#pragma once
#include "platform/Displays.h"
#include "platform/WindowList.h"

class XConnection;

// The EWMH client list with each window's properties. Every request for all
// windows is sent before the first reply is read.
class X11WindowList : public WindowLister {
public:
    std::vector<WindowInfo> windows() override;
    uint32_t activeWindow() override;
    std::optional<int64_t> pidOf(uint32_t window) override;
    bool windowManagerRunning() override;

    // One window, also when it is not (or no longer) managed; false when the
    // window does not exist.
    static bool describe(XConnection &c, uint32_t window, WindowInfo &out);
    // These windows, each described as windows() does, in their order (the
    // first bottom-most: stackIndex counts up from 0); windows gone are left
    // out. Every window's requests go out before the first answer is read.
    static std::vector<WindowInfo> describeMany(XConnection &c, const std::vector<uint32_t> &windows,
                                                const CoordinateSpace &space);
    // The atoms describing a window reads, interned in one round.
    static void preloadAtoms(XConnection &c);
};
