#pragma once
#include <QPointF>
#include <QRectF>
#include <QString>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// A window of another application and the process that owns it: what a hit
// test at a point yields.
struct TargetWindow {
    uint32_t window = 0;
    int64_t pid = 0;
    bool operator==(const TargetWindow &) const = default;
};

// The key of per-window memory: the window with its owner's process id. Two
// keys are equal when both the process and the window are the same.
struct WindowKey {
    uint32_t window = 0;
    int64_t pid = 0;
    auto operator<=>(const WindowKey &) const = default;
    bool operator==(const WindowKey &) const = default;
};

struct WindowKeyHash {
    size_t operator()(const WindowKey &k) const noexcept
    {
        size_t h = std::hash<int64_t>()(k.pid);
        return h ^ (std::hash<uint32_t>()(k.window) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
    }
};

// Operations on other applications' windows. Every rectangle and point is in
// the global point space (origin bottom-left of the primary display, y up);
// only implementations convert. Calls are synchronous and never throw;
// failure is an empty list, none or false. A call that waits for the window
// manager waits at most `kAnswerDeadlineMs` for an unresponsive one.
class WindowOperations {
public:
    // How long a move or an activation may wait for the window manager's
    // answer: a busy one answers late, and what it then does still counts.
    static constexpr int kAnswerDeadlineMs = 5000;

    virtual ~WindowOperations() = default;

    // Whether windows can be moved at all (a window manager that takes move
    // requests from other programs is running).
    virtual bool trusted() = 0;
    // The process's windows in the order the window manager reports them.
    virtual std::vector<uint32_t> windows(int64_t pid) = 0;
    // The process's focused window: the active window when it is theirs,
    // else their front-most one.
    virtual std::optional<uint32_t> focusedWindow(int64_t pid) = 0;
    // The visible outer frame, decorations included, shadows excluded.
    virtual std::optional<QRectF> frame(uint32_t window) = 0;
    // Many frames at once, in the order asked.
    virtual std::vector<std::optional<QRectF>> frames(const std::vector<uint32_t> &windows);
    // Moves and resizes; judged by where the window manager put the window
    // once it has answered, however late within the deadline: true when the
    // window is at the frame (within one pixel, and as near in size as the
    // client allows).
    virtual bool setFrame(uint32_t window, const QRectF &frame) = 0;
    // The front-most window under a point; none over the desktop or a
    // window of no known process.
    virtual std::optional<TargetWindow> windowAtPoint(const QPointF &point) = 0;
    // "AXCloseButton" closes, "AXMinimizeButton" minimises; any other name
    // does nothing and gives false.
    virtual bool pressButton(uint32_t window, const QString &button) = 0;
    virtual std::optional<QString> title(uint32_t window) = 0;

    // Brings the window forward with the input focus, switching to its
    // desktop first when it is on another one; a minimised window is shown
    // again. `serverTime` is the display server's time of the user's key press
    // or click that asked for it (0: the server's time now). True once the
    // window manager reports it active within the deadline.
    virtual bool activate(uint32_t window, uint32_t serverTime);
    // The desktop being shown, none when the window manager doesn't say.
    virtual std::optional<int64_t> currentDesktop();
    // The desktop the window is on; none when the window manager doesn't
    // say or shows it on every desktop.
    virtual std::optional<int64_t> desktopOf(uint32_t window);
    // Whether the window manager tiles the window: it places it itself and
    // takes no moves of it from other programs.
    virtual bool isTiled(uint32_t window);
};

inline bool WindowOperations::activate(uint32_t, uint32_t) { return false; }
inline std::optional<int64_t> WindowOperations::currentDesktop() { return std::nullopt; }
inline std::optional<int64_t> WindowOperations::desktopOf(uint32_t) { return std::nullopt; }
inline bool WindowOperations::isTiled(uint32_t) { return false; }

inline std::vector<std::optional<QRectF>> WindowOperations::frames(const std::vector<uint32_t> &windows)
{
    std::vector<std::optional<QRectF>> out;
    out.reserve(windows.size());
    for (uint32_t w : windows) out.push_back(frame(w));
    return out;
}
