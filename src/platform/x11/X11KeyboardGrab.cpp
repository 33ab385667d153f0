#include "platform/x11/X11KeyboardGrab.h"

#include "platform/x11/XkbFollowing.h"

#include "platform/InputEvents.h"

#include <xcb/xcbext.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>
// xkb.h names a struct member "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <QSocketNotifier>
#include <QTimer>

namespace {

// Replies the socket notifier may have missed are looked for this often.
constexpr int kRetryMs = 15;
// The hot key that opens a panel is still down under another client's
// passive grab when the panel asks for the keyboard; that grab ends with the
// key's release. Asking again this often, for this long, covers a held key
// without keeping a user who holds it for good waiting on nothing. Asked
// again at once on every refusal, the request went to the display server
// thousands of times a second for as long as the key was held.
constexpr int kRegrabMs = 4;
constexpr int kGiveUpMs = 1500;

uint32_t modifiersFromMask(uint32_t mask)
{
    uint32_t out = 0;
    if (mask & XCB_MOD_MASK_CONTROL) out |= InputModifier::control;
    if (mask & XCB_MOD_MASK_1) out |= InputModifier::option;
    if (mask & XCB_MOD_MASK_SHIFT) out |= InputModifier::shift;
    if (mask & XCB_MOD_MASK_4) out |= InputModifier::command;
    return out;
}

QString printable(const char *utf8)
{
    const QString typed = QString::fromUtf8(utf8);
    // Control characters (Return, Tab, Escape, Ctrl+letter) are named, not typed.
    for (const QChar c : typed)
        if (!c.isPrint()) return {};
    return typed;
}

}  // namespace

X11KeyboardGrab::X11KeyboardGrab(QObject *parent) : KeyboardGrab(parent)
{
    if (!m_conn.ok() || !setUpKeyboard()) return;
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_conn), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11KeyboardGrab::readEvents);
    m_poll = new QTimer(this);
    m_poll->setInterval(kRetryMs);
    connect(m_poll, &QTimer::timeout, this, &X11KeyboardGrab::pollReplies);
    m_regrab = new QTimer(this);
    m_regrab->setSingleShot(true);
    m_regrab->setInterval(kRegrabMs);
    connect(m_regrab, &QTimer::timeout, this, [this] {
        if (m_active && !m_held && !m_grabCookie) askGrab();
    });
    askState();
}

X11KeyboardGrab::~X11KeyboardGrab()
{
    end();
    if (m_state) xkb_state_unref(m_state);
    if (m_keymap) xkb_keymap_unref(m_keymap);
    if (m_context) xkb_context_unref(m_context);
}

bool X11KeyboardGrab::isAvailable() const { return m_conn.ok() && m_keymap; }

bool X11KeyboardGrab::setUpKeyboard()
{
    if (!xkbfollowing::begin(m_conn, &m_xkbFirstEvent, &m_keyboardId, &m_context)) return false;
    reloadKeymap();
    return m_keymap != nullptr;
}

void X11KeyboardGrab::reloadKeymap() { xkbfollowing::reloadKeymap(m_context, m_conn, m_keyboardId, m_keymap, m_state); }

void X11KeyboardGrab::askState()
{
    if (!isAvailable()) return;
    // Only the newest answer counts; an older one is not kept waiting.
    if (m_stateCookie) xcb_discard_reply(m_conn, *m_stateCookie);
    m_stateCookie = xcb_xkb_get_state(m_conn, static_cast<xcb_xkb_device_spec_t>(m_keyboardId)).sequence;
    xcb_flush(m_conn);
    if (!m_poll->isActive()) m_poll->start();
}

void X11KeyboardGrab::askGrab()
{
    if (m_grabCookie) xcb_discard_reply(m_conn, *m_grabCookie);
    m_grabCookie = xcb_grab_keyboard(m_conn, 0, m_conn.root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC,
                                     XCB_GRAB_MODE_ASYNC)
                       .sequence;
    xcb_flush(m_conn);
    if (!m_poll->isActive()) m_poll->start();
}

void X11KeyboardGrab::begin()
{
    if (!isAvailable() || m_active) return;
    m_active = true;
    m_held = false;
    m_keysDown.clear();
    m_asking.start();
    askGrab();
    askState();
}

void X11KeyboardGrab::end()
{
    if (!m_active) return;
    m_active = false;
    m_held = false;
    m_regrab->stop();
    // A grab still on its way is answered later; ungrabbing now also covers
    // it, since the server handles the two requests in order.
    xcb_ungrab_keyboard(m_conn, XCB_CURRENT_TIME);
    xcb_flush(m_conn);
}

uint32_t X11KeyboardGrab::heldModifiers()
{
    readEvents();
    return m_modifiers;
}

void X11KeyboardGrab::setModifiers(uint32_t modifiers)
{
    m_modifiers = modifiers;
    emit modifiersChanged(modifiers);
}

void X11KeyboardGrab::pollReplies()
{
    readEvents();
    if (!m_stateCookie && !m_grabCookie) m_poll->stop();
}

void X11KeyboardGrab::readEvents()
{
    if (!m_conn.ok()) {
        if (m_notifier) m_notifier->setEnabled(false);
        if (m_poll) m_poll->stop();
        return;
    }
    // A handler of a signal sent from here may ask for the modifiers again:
    // reading on from there would handle later events before the one in
    // hand. The loop below reaches them in order.
    if (m_reading) return;
    m_reading = true;
    while (xcb_generic_event_t *raw = xcb_poll_for_event(m_conn)) {
        XReply<xcb_generic_event_t> event(raw);
        // A reply the server sent before this event is taken first: the
        // modifier state it reports is older than the event's, and must not
        // overwrite it (a released Alt read back as held keeps a switcher up).
        takeReplies(raw->sequence);
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_KEY_PRESS) {
            handleKey(raw, true);
        } else if (type == XCB_KEY_RELEASE) {
            handleKey(raw, false);
        } else if (m_xkbFirstEvent && type == m_xkbFirstEvent) {
            handleXkb(raw);
        }
    }
    takeReplies(std::nullopt);
    m_reading = false;
}

void X11KeyboardGrab::takeReplies(std::optional<uint16_t> beforeEvent)
{
    // An event carries the low bits of the last request the server had
    // handled when it made the event; a reply to that request or an earlier
    // one came before it on the wire.
    const auto sentBefore = [&](unsigned int request) {
        return !beforeEvent || static_cast<uint16_t>(*beforeEvent - static_cast<uint16_t>(request)) < 0x8000;
    };
    if (m_stateCookie && sentBefore(*m_stateCookie)) {
        void *raw = nullptr;
        xcb_generic_error_t *error = nullptr;
        if (xcb_poll_for_reply(m_conn, *m_stateCookie, &raw, &error)) {
            m_stateCookie.reset();
            XReply<xcb_xkb_get_state_reply_t> reply(static_cast<xcb_xkb_get_state_reply_t *>(raw));
            XReply<xcb_generic_error_t> failed(error);
            if (reply) {
                if (m_state)
                    xkb_state_update_mask(m_state, reply->baseMods, reply->latchedMods, reply->lockedMods,
                                          static_cast<xkb_layout_index_t>(reply->baseGroup),
                                          static_cast<xkb_layout_index_t>(reply->latchedGroup),
                                          static_cast<xkb_layout_index_t>(reply->lockedGroup));
                setModifiers(modifiersFromMask(reply->mods));
            }
        }
    }
    if (m_grabCookie && sentBefore(*m_grabCookie)) {
        void *raw = nullptr;
        xcb_generic_error_t *error = nullptr;
        if (xcb_poll_for_reply(m_conn, *m_grabCookie, &raw, &error)) {
            m_grabCookie.reset();
            XReply<xcb_grab_keyboard_reply_t> reply(static_cast<xcb_grab_keyboard_reply_t *>(raw));
            XReply<xcb_generic_error_t> failed(error);
            if (!m_active) {
                // Ended while the answer was on its way: the ungrab sent then
                // came after this grab, nothing is held.
            } else if (reply && reply->status == XCB_GRAB_STATUS_SUCCESS) {
                m_held = true;
                emit started();
            } else if (reply && reply->status != XCB_GRAB_STATUS_INVALID_TIME &&
                       m_asking.elapsed() < kGiveUpMs) {
                m_regrab->start();
            } else {
                m_active = false;
                emit refused();
            }
        }
    }
}

void X11KeyboardGrab::handleXkb(const xcb_generic_event_t *event)
{
    uint8_t mask = 0;
    if (xkbfollowing::follow(event, m_conn, m_context, m_keyboardId, m_keymap, m_state, &mask) !=
        xkbfollowing::Notice::state)
        return;
    const uint32_t mods = modifiersFromMask(mask);
    if (mods != m_modifiers) setModifiers(mods);
}

void X11KeyboardGrab::handleKey(const xcb_generic_event_t *event, bool press)
{
    const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(event);
    // Keys typed before the grab was confirmed, or after it ended, belong to
    // whoever had the keyboard then.
    if (!m_active) return;
    GrabbedKeyEvent out;
    out.press = press;
    out.keyCode = key->detail;
    out.timeMs = key->time;
    out.modifiers = modifiersFromMask(key->state);
    if (press) {
        out.isRepeat = m_keysDown.contains(out.keyCode);
        m_keysDown.insert(out.keyCode);
    } else {
        m_keysDown.remove(out.keyCode);
    }
    if (m_keymap && m_state) {
        const xkb_layout_index_t group = xkb_state_key_get_layout(m_state, out.keyCode);
        const xkb_keysym_t *syms = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(m_keymap, out.keyCode,
                                                           group == XKB_LAYOUT_INVALID ? 0 : group, 0, &syms);
        if (count > 0) {
            out.keysym = syms[0];
            char name[64] = {};
            if (xkb_keysym_get_name(syms[0], name, sizeof name) > 0) out.keyName = QString::fromUtf8(name);
            char plain[16] = {};
            if (xkb_keysym_to_utf8(syms[0], plain, sizeof plain) > 0) out.unmodifiedText = printable(plain);
        }
        char text[64] = {};
        if (xkb_state_key_get_utf8(m_state, out.keyCode, text, sizeof text) > 0) out.text = printable(text);
    }
    emit keyEvent(out);
}
