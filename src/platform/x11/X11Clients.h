#pragma once
#include <QString>
#include <cstdint>
#include <vector>

class XConnection;

// The window manager's client windows with what the window operations need
// of each: owner process, class, type and state. The process id is the one
// the X server knows (X-Resource) for local clients, else _NET_WM_PID.
struct X11Client {
    uint32_t window = 0;
    int64_t pid = 0;
    QString wmClass;        // WM_CLASS class, else instance
    bool managedType = true;  // normal, dialog or utility (not dock, desktop, menu…)
    bool skipTaskbar = false;
    bool minimized = false;
};

class X11Clients {
public:
    // In _NET_CLIENT_LIST (mapping) order, or stacking order bottom to top.
    static std::vector<X11Client> list(XConnection &c, bool stackingOrder = false);
    // The same for given windows; windows that are gone are left out.
    static std::vector<X11Client> describe(XConnection &c, const std::vector<uint32_t> &windows);
    // The process id of one window; 0 when unknown.
    static int64_t pidOf(XConnection &c, uint32_t window);
    static uint32_t activeWindow(XConnection &c);
};
