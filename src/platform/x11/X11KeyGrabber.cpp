#include "platform/x11/X11KeyGrabber.h"

// xkb.h names a struct member "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <xkbcommon/xkbcommon-keysyms.h>

#include <QSocketNotifier>
#include <QTimer>

static_assert(KeyGrabMask::shift == XCB_MOD_MASK_SHIFT && KeyGrabMask::control == XCB_MOD_MASK_CONTROL &&
              KeyGrabMask::alt == XCB_MOD_MASK_1 && KeyGrabMask::super == XCB_MOD_MASK_4);

namespace {

// Mask bits that can appear in a key event's state for keyboard modifiers.
constexpr uint16_t keyboardModifierBits = 0xff;

}  // namespace

X11KeyGrabber::X11KeyGrabber(QObject *parent) : KeyGrabber(parent)
{
    if (!m_conn.ok()) return;
    m_keymap = std::make_unique<X11Keymap>(m_conn.get());
    if (m_keymap->firstEvent()) {
        // Held keys repeat as presses without releases in between, so one
        // press of a combination is told apart from its auto-repeat.
        const auto cookie = xcb_xkb_per_client_flags(m_conn, XCB_XKB_ID_USE_CORE_KBD,
                                                     XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                                     XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0);
        XReply<xcb_xkb_per_client_flags_reply_t> flags(xcb_xkb_per_client_flags_reply(m_conn, cookie, nullptr));
        m_detectableRepeat = flags && (flags->value & XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT);
        // A new keyboard, a new map and a switch of the layout group all
        // change which key types which character.
        const uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY |
                                XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
        const uint16_t mapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS |
                                  XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS |
                                  XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_VIRTUAL_MODS |
                                  XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
        xcb_xkb_select_events_details_t details{};
        details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
        details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
        details.affectState = XCB_XKB_STATE_PART_GROUP_STATE | XCB_XKB_STATE_PART_GROUP_BASE |
                              XCB_XKB_STATE_PART_GROUP_LATCH | XCB_XKB_STATE_PART_GROUP_LOCK;
        details.stateDetails = details.affectState;
        xcb_xkb_select_events_aux(m_conn, static_cast<xcb_xkb_device_spec_t>(m_keymap->deviceId()), events, 0, 0,
                                  mapParts, mapParts, &details);
    }
    xcb_flush(m_conn);

    m_signature = m_keymap->signature();
    m_layoutTimer = new QTimer(this);
    m_layoutTimer->setSingleShot(true);
    // One layout switch arrives as a burst of notifications: act once.
    m_layoutTimer->setInterval(30);
    connect(m_layoutTimer, &QTimer::timeout, this, &X11KeyGrabber::reloadLayout);

    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_conn), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11KeyGrabber::readEvents);
}

X11KeyGrabber::~X11KeyGrabber()
{
    if (!m_conn.ok()) return;
    for (const auto &[combo, masks] : m_grabs)
        for (uint16_t mask : masks)
            xcb_ungrab_key(m_conn, static_cast<xcb_keycode_t>(combo.first), m_conn.root(), mask);
    xcb_flush(m_conn);
}

bool X11KeyGrabber::isAvailable() const { return m_conn.ok() && m_keymap && m_keymap->ok(); }

std::vector<uint16_t> X11KeyGrabber::maskVariants(uint16_t modifiers) const
{
    std::vector<uint16_t> bits;
    const uint16_t locks = static_cast<uint16_t>(m_keymap->lockModifiers() & ~modifiers);
    for (uint16_t b = 1; b && b <= 0x80; b = static_cast<uint16_t>(b << 1))
        if (locks & b) bits.push_back(b);
    std::vector<uint16_t> out;
    for (uint32_t subset = 0; subset < (1u << bits.size()); ++subset) {
        uint16_t mask = modifiers;
        for (size_t i = 0; i < bits.size(); ++i)
            if (subset & (1u << i)) mask |= bits[i];
        out.push_back(mask);
    }
    return out;
}

std::expected<void, KeyGrabError> X11KeyGrabber::grab(uint32_t keyCode, uint16_t modifiers)
{
    if (!isAvailable()) return std::unexpected(KeyGrabError::noConnection);
    if (keyCode < 8 || keyCode > 255 || (modifiers & ~keyboardModifierBits))
        return std::unexpected(KeyGrabError::invalidKey);
    const auto combo = std::make_pair(keyCode, modifiers);
    // The server lets a client grab the same combination twice silently;
    // the second taker must hear that it is already held.
    if (m_grabs.count(combo)) return std::unexpected(KeyGrabError::unavailable);

    const std::vector<uint16_t> masks = maskVariants(modifiers);
    std::vector<xcb_void_cookie_t> cookies;
    cookies.reserve(masks.size());
    for (uint16_t mask : masks)
        cookies.push_back(xcb_grab_key_checked(m_conn, 0, m_conn.root(), mask, static_cast<xcb_keycode_t>(keyCode),
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    std::vector<uint16_t> made;
    bool refused = false;
    bool invalid = false;
    for (size_t i = 0; i < cookies.size(); ++i) {
        XReply<xcb_generic_error_t> error(xcb_request_check(m_conn, cookies[i]));
        if (!error) {
            made.push_back(masks[i]);
        } else if (error->error_code == XCB_ACCESS) {
            refused = true;
        } else {
            invalid = true;
        }
    }
    // Replies read while checking may have brought events along.
    scheduleRead();
    if (refused || invalid) {
        for (uint16_t mask : made) xcb_ungrab_key(m_conn, static_cast<xcb_keycode_t>(keyCode), m_conn.root(), mask);
        xcb_flush(m_conn);
        return std::unexpected(refused ? KeyGrabError::unavailable : KeyGrabError::invalidKey);
    }
    m_grabs.emplace(combo, std::move(made));
    return {};
}

void X11KeyGrabber::ungrab(uint32_t keyCode, uint16_t modifiers)
{
    auto it = m_grabs.find(std::make_pair(keyCode, modifiers));
    if (it == m_grabs.end()) return;
    for (uint16_t mask : it->second)
        xcb_ungrab_key(m_conn, static_cast<xcb_keycode_t>(keyCode), m_conn.root(), mask);
    m_grabs.erase(it);
    // A release that never comes (the grab is gone) must not swallow the
    // next press of this key.
    m_down.remove(keyCode);
    xcb_flush(m_conn);
}

QHash<QString, uint32_t> X11KeyGrabber::layoutKeyCodes() const
{
    return m_keymap ? m_keymap->layoutKeyCodes() : QHash<QString, uint32_t>{};
}

std::optional<uint32_t> X11KeyGrabber::keyCodeForKeysym(uint32_t keysym) const
{
    if (!m_keymap) return std::nullopt;
    if (auto code = m_keymap->keyCodeForKeysym(keysym)) return *code;
    return std::nullopt;
}

QString X11KeyGrabber::unmodifiedCharacters(uint32_t keyCode) const
{
    if (!m_keymap || keyCode < 8 || keyCode > 255) return {};
    return m_keymap->unmodifiedCharacters(static_cast<xcb_keycode_t>(keyCode));
}

bool X11KeyGrabber::typesOnlyBeyondShift(const QString &character) const
{
    return m_keymap && m_keymap->typesOnlyBeyondShift(character);
}

bool X11KeyGrabber::refusedToUs(uint32_t keyCode, uint16_t modifiers)
{
    if (!isAvailable() || keyCode < 8 || keyCode > 255 || m_grabs.count(std::make_pair(keyCode, modifiers)))
        return false;
    const auto code = static_cast<xcb_keycode_t>(keyCode);
    XReply<xcb_generic_error_t> error(xcb_request_check(
        m_conn, xcb_grab_key_checked(m_conn, 0, m_conn.root(), modifiers, code, XCB_GRAB_MODE_ASYNC,
                                     XCB_GRAB_MODE_ASYNC)));
    scheduleRead();
    if (!error) {
        xcb_ungrab_key(m_conn, code, m_conn.root(), modifiers);
        xcb_flush(m_conn);
        return false;
    }
    return error->error_code == XCB_ACCESS;
}

bool X11KeyGrabber::superKeyHeldElsewhere()
{
    if (!m_keymap) return false;
    // The left key, which every keyboard has; the right one only where the
    // map has no left one.
    auto code = m_keymap->keyCodeForKeysym(XKB_KEY_Super_L);
    if (!code) code = m_keymap->keyCodeForKeysym(XKB_KEY_Super_R);
    return code && refusedToUs(*code, 0);
}

bool X11KeyGrabber::heldElsewhere(uint32_t keyCode, uint16_t modifiers)
{
    if (modifiers & ~keyboardModifierBits) return false;
    return refusedToUs(keyCode, modifiers);
}

void X11KeyGrabber::scheduleRead()
{
    if (m_readScheduled) return;
    m_readScheduled = true;
    QMetaObject::invokeMethod(this, &X11KeyGrabber::readEvents, Qt::QueuedConnection);
}

void X11KeyGrabber::readEvents()
{
    m_readScheduled = false;
    if (!m_conn.ok()) {
        if (m_notifier) m_notifier->setEnabled(false);
        return;
    }
    while (xcb_generic_event_t *raw = xcb_poll_for_event(m_conn)) {
        XReply<xcb_generic_event_t> ev(raw);
        const uint8_t type = ev->response_type & 0x7f;
        if (type == XCB_KEY_PRESS) {
            const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(raw);
            // Without detectable auto-repeat a repeat is a release and a press
            // with the same time stamp.
            const bool repeat = m_down.value(key->detail) ||
                                (!m_detectableRepeat && m_releaseTime.contains(key->detail) &&
                                 m_releaseTime.value(key->detail) == key->time);
            m_down.insert(key->detail, true);
            if (repeat) continue;
            const uint16_t mods = key->state & keyboardModifierBits & ~m_keymap->lockModifiers();
            emit pressed(key->detail, mods);
        } else if (type == XCB_KEY_RELEASE) {
            const auto *key = reinterpret_cast<const xcb_key_release_event_t *>(raw);
            m_down.remove(key->detail);
            m_releaseTime.insert(key->detail, key->time);
        } else if (type == XCB_MAPPING_NOTIFY) {
            scheduleLayoutReload();
        } else if (m_keymap && m_keymap->firstEvent() && type == m_keymap->firstEvent()) {
            handleXkbEvent(raw);
        }
    }
}

void X11KeyGrabber::handleXkbEvent(const xcb_generic_event_t *ev)
{
    // Every XKB event shares one event code; its kind is the second byte.
    const uint8_t xkbType = reinterpret_cast<const uint8_t *>(ev)[1];
    switch (xkbType) {
    case XCB_XKB_NEW_KEYBOARD_NOTIFY:
    case XCB_XKB_MAP_NOTIFY: scheduleLayoutReload(); break;
    case XCB_XKB_STATE_NOTIFY: {
        // Grabs hold in every group; only what a key types now follows it.
        const auto *state = reinterpret_cast<const xcb_xkb_state_notify_event_t *>(ev);
        m_keymap->setGroup(state->group);
        break;
    }
    default: break;
    }
}

void X11KeyGrabber::scheduleLayoutReload()
{
    if (m_layoutTimer) m_layoutTimer->start();
}

void X11KeyGrabber::reloadLayout()
{
    m_keymap->reload();
    scheduleRead();
    // The server announces a new keyboard whenever input starts coming from
    // another physical keyboard, usually with the same map. Registering
    // again then would only drop the press that caused it.
    std::vector<uint32_t> signature = m_keymap->signature();
    if (signature == m_signature) return;
    m_signature = std::move(signature);
    emit keyboardLayoutChanged();
}
