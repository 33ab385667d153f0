#pragma once
#include "platform/InputEvents.h"
#include "platform/x11/XConnection.h"

#include <QHash>
#include <QRect>
#include <QSet>

#include <deque>
#include <memory>
#include <optional>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;
class QSocketNotifier;
class QTimer;
class X11PointerRecord;

// Global pointer and key events through XInput 2 raw events on the root
// window, on a connection of its own read by a socket notifier on the owning
// thread. Raw events keep arriving while another client (a window manager's
// move, a menu) holds a grab, and selecting them takes nothing away from the
// focused program. Raw events carry no position: where the server records
// input, the pointer's events come recorded instead, each with its position
// (and the moves of top-level windows between them); otherwise the pointer
// is read once per batch of motion and at every button event. Modifiers and
// buttons are followed in the order the events come.
// A pointer that is warped (as scripting tools such as xdotool move it)
// yields no raw motion at all, yet a window manager moves a window dragged
// that way: while a button is held the pointer is also read on a short
// timer, and a position no raw event reported is sent as motion.
class X11GlobalInputMonitor : public GlobalInputMonitor {
    Q_OBJECT
public:
    explicit X11GlobalInputMonitor(QObject *parent = nullptr);
    ~X11GlobalInputMonitor() override;

    bool start() override;
    void stop() override;
    bool isRunning() const override { return m_running; }
    QPoint pointerPixel() const override;
    uint32_t currentModifiers() const override;
    uint32_t pressedButtons() const override;

private:
    struct PointerState {
        QPoint pixel;
        uint32_t modifiers = 0;
        uint32_t buttons = 0;
    };
    PointerState queryPointer() const;
    bool setUpKeyboard();
    void reloadKeymap();
    void readEvents();
    xcb_generic_event_t *nextEvent();
    void emitMotion(int64_t time);
    // Recorded events bring the modifiers the server had for them: keys
    // come by another road and may be read first. Without them, the
    // keyboard's state as followed so far.
    GlobalPointerEvent motionEvent(QPoint pixel, int64_t time, std::optional<uint32_t> modifiers = {}) const;
    void readRecorded();
    void handleButton(bool press, int button, QPoint pixel, int64_t time, std::optional<uint32_t> modifiers = {});
    // A top-level window under the pixel, at the left button's press and
    // now; one that changed in between where there is one.
    std::optional<GlobalPointerEvent::HeldWindow> heldWindowUnder(QPoint pixel) const;
    // Follows the pointer while a button is held; stops once none is.
    void followHeldPointer();
    void pollHeldPointer();
    void handleGeneric(const xcb_generic_event_t *event);
    void handleXkb(const xcb_generic_event_t *event);
    GlobalKeyEvent makeKeyEvent(uint32_t keyCode, bool press, int64_t time);
    uint32_t keyboardModifiers() const;

    mutable XConnection m_conn;
    uint8_t m_xiOpcode = 0;
    // The sequence number of the request that selected the raw events.
    uint32_t m_selectedSequence = 0;
    uint8_t m_xkbFirstEvent = 0;
    int32_t m_keyboardId = -1;
    bool m_running = false;
    QSocketNotifier *m_notifier = nullptr;
    xkb_context *m_context = nullptr;
    xkb_keymap *m_keymap = nullptr;
    xkb_state *m_state = nullptr;
    QSet<uint32_t> m_keysDown;
    uint32_t m_buttons = 0;
    QTimer *m_heldPoll = nullptr;
    // Where the last pointer event said the pointer was, and when.
    QPoint m_lastPixel;
    int64_t m_lastTime = 0;
    // Events xcb read off the socket while it waited for a reply: the socket
    // notifier never wakes for them, so they are kept here, in order.
    mutable std::deque<xcb_generic_event_t *> m_pending;
    bool m_reading = false;
    std::unique_ptr<X11PointerRecord> m_record;
    bool m_pointerRecorded = false;
    // The top-level windows' outer frames in root pixels, as the recorded
    // stream tells them, and as they were at the left button's press.
    QHash<uint32_t, QRect> m_topLevels;
    QHash<uint32_t, QRect> m_topLevelsAtPress;
};
