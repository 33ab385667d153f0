#pragma once
#include <QRect>
#include <QRectF>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

// The window manager's type of a window (_NET_WM_WINDOW_TYPE).
enum class WindowType { normal, dialog, utility, toolbar, menu, splash, dock, desktop, notification, other };

// One top-level client window as the window manager lists it.
struct WindowInfo {
    uint32_t id = 0;          // the client window
    uint32_t frameId = 0;     // its top-level ancestor (the decoration frame, or itself)
    QString title;            // _NET_WM_NAME, else WM_NAME
    QString ownerName;        // the application: WM_CLASS class, else instance
    QString instanceName;     // WM_CLASS instance
    int64_t pid = 0;          // _NET_WM_PID, 0 when unknown
    WindowType type = WindowType::normal;
    QRect pixelFrame;         // the frame the user sees in root pixels: decorations included, shadows and
                              // invisible borders excluded
    QRect clientPixelFrame;   // the client area in root pixels
    QRectF frame;             // that frame in global points (bottom-left origin)
    bool minimized = false;   // hidden / iconic
    bool maximizedHorizontally = false;
    bool maximizedVertically = false;
    bool fullscreen = false;
    bool skipTaskbar = false;
    bool sticky = false;
    bool viewable = false;    // mapped and shown
    int64_t desktop = 0;      // -1 (0xFFFFFFFF) for all desktops
    int stackIndex = 0;       // 0 = bottom-most
    bool ownWindow = false;   // made by this program itself (its panels, pins, overlays, main and settings
                              // windows), never offered to the user as another application's window
};

class WindowLister {
public:
    virtual ~WindowLister() = default;
    // The client windows, front-most first.
    virtual std::vector<WindowInfo> windows() = 0;
    // The active window (_NET_ACTIVE_WINDOW), 0 when none.
    virtual uint32_t activeWindow() = 0;
    // The process a window belongs to (_NET_WM_PID, as `pid` of windows()),
    // without asking about every other window; none when unknown.
    virtual std::optional<int64_t> pidOf(uint32_t window)
    {
        const auto all = windows();
        const auto it = std::find_if(all.begin(), all.end(), [&](const WindowInfo &w) { return w.id == window; });
        return it == all.end() || it->pid == 0 ? std::nullopt : std::optional<int64_t>(it->pid);
    }
    // True when an EWMH window manager is running.
    virtual bool windowManagerRunning() = 0;
};
