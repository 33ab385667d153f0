#pragma once
#include "platform/KeyboardGrab.h"
#include "platform/x11/XConnection.h"

#include <QElapsedTimer>
#include <QSet>

#include <optional>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;
class QSocketNotifier;
class QTimer;

// An active keyboard grab on the root window through a connection of its
// own, read by a socket notifier on the GUI thread. Replies (the grab's
// status, the modifier state) are picked up as they arrive, never waited for.
// The modifier state follows XKB state notifications on the same connection,
// so it is known between grabs as well.
class X11KeyboardGrab : public KeyboardGrab {
    Q_OBJECT
public:
    explicit X11KeyboardGrab(QObject *parent = nullptr);
    ~X11KeyboardGrab() override;

    bool isAvailable() const override;
    void begin() override;
    void end() override;
    bool isActive() const override { return m_active; }
    uint32_t heldModifiers() override;

private:
    bool setUpKeyboard();
    void reloadKeymap();
    void askState();
    void askGrab();
    void readEvents();
    void pollReplies();
    // Handles the replies that came before an event with this sequence
    // number, or every reply that has arrived.
    void takeReplies(std::optional<uint16_t> beforeEvent);
    void handleXkb(const xcb_generic_event_t *event);
    void handleKey(const xcb_generic_event_t *event, bool press);
    void setModifiers(uint32_t modifiers);

    XConnection m_conn;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_poll = nullptr;
    QTimer *m_regrab = nullptr;
    xkb_context *m_context = nullptr;
    xkb_keymap *m_keymap = nullptr;
    xkb_state *m_state = nullptr;
    int32_t m_keyboardId = -1;
    uint8_t m_xkbFirstEvent = 0;
    bool m_active = false;
    bool m_held = false;  // the server confirmed the grab
    bool m_reading = false;
    std::optional<unsigned int> m_grabCookie;
    std::optional<unsigned int> m_stateCookie;
    QElapsedTimer m_asking;
    uint32_t m_modifiers = 0;
    QSet<uint32_t> m_keysDown;
};
