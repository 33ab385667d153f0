#pragma once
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
};
