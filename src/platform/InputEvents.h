#pragma once
#include <QObject>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

// Modifier bits as the stored hot-key modifiers use them (control 1,
// option/Alt 2, shift 4, command/Super 8), so callers never see server masks.
namespace InputModifier {
constexpr uint32_t control = 1;
constexpr uint32_t option = 2;
constexpr uint32_t shift = 4;
constexpr uint32_t command = 8;
}  // namespace InputModifier

// One pointer event anywhere on the screen. Positions are root pixels (origin
// top-left); callers convert with CoordinateSpace when they need points.
struct GlobalPointerEvent {
    enum class Kind { motion, press, release };
    Kind kind = Kind::motion;
    int button = 0;          // 1 left, 2 middle, 3 right, 4/5 wheel; 0 for motion
    QPoint pixel;            // where the pointer is
    uint32_t modifiers = 0;  // InputModifier bits held at the time
    uint32_t buttons = 0;    // bit (1 << n) set while button n is down
    int64_t timeMs = 0;      // the server's timestamp
    // On a left-button release: whether a top-level window now under the
    // pointer was moved, not resized, while the button was held, as a window
    // manager moves a window dragged by its title bar. Known from the order
    // the server did things in, however late the event is read; empty where
    // the platform can't tell.
    std::optional<bool> movedWindowUnderPointer;
};

// One key event anywhere on the desktop, seen without taking the key away
// from the program that has the focus.
struct GlobalKeyEvent {
    bool press = true;
    bool isRepeat = false;
    uint32_t keyCode = 0;
    uint32_t keysym = 0;     // level-0 keysym of the current layout group
    QString keyName;         // xkb name of that keysym, e.g. "a", "Return", "F5"
    QString text;            // what the key types with the modifiers held, may be empty
    uint32_t modifiers = 0;  // InputModifier bits held before this key
    int64_t timeMs = 0;
};

// Global pointer and keyboard events: a passive listener that sees what the
// user does everywhere (also while a window manager holds a move grab) and
// never consumes an event. Signals arrive on the thread that owns the monitor.
class GlobalInputMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~GlobalInputMonitor() override = default;

    // Starts listening; false when the display server offers no such events.
    virtual bool start() = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;

    // The current state, read from the server on demand.
    virtual QPoint pointerPixel() const = 0;
    virtual uint32_t currentModifiers() const = 0;
    virtual uint32_t pressedButtons() const = 0;

signals:
    void pointerEvent(const GlobalPointerEvent &event);
    void keyEvent(const GlobalKeyEvent &event);
};

// The desktop's monitor (the Record extension and XInput 2 raw events on X11); a monitor whose start()
// fails where no display server is reachable.
std::unique_ptr<GlobalInputMonitor> makeGlobalInputMonitor(QObject *parent = nullptr);
