/*
 * Keeps an xkbcommon keymap and state in step with the server's core keyboard. begin() subscribes
 * and creates the context, reloadKeymap() reads a full map and state, and follow() then applies
 * notices one by one. The caller owns the context, keymap and state and passes the same pointers
 * each time, since a reload swaps them.
 */
#include "platform/x11/XkbFollowing.h"

#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>
// xkb.h names a struct member "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

namespace xkbfollowing {

bool begin(xcb_connection_t *conn, uint8_t *firstEvent, int32_t *keyboardId, xkb_context **context)
{
    uint16_t major = 0, minor = 0;
    uint8_t baseError = 0;
    if (!xkb_x11_setup_xkb_extension(conn, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, &major, &minor, firstEvent, &baseError))
        return false;
    *keyboardId = xkb_x11_get_core_keyboard_device_id(conn);
    // A negative id means no core keyboard was found; the id must be valid before it is cast to a
    // device spec below.
    if (*keyboardId < 0) return false;
    *context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!*context) return false;
    const uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY |
                            XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
    const uint16_t mapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP |
                              XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS |
                              XCB_XKB_MAP_PART_VIRTUAL_MODS | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
    xcb_xkb_select_events_details_t details{};
    details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
    // These six parts are the ones follow() hands to xkb_state_update_mask().
    details.affectState = XCB_XKB_STATE_PART_MODIFIER_BASE | XCB_XKB_STATE_PART_MODIFIER_LATCH |
                          XCB_XKB_STATE_PART_MODIFIER_LOCK | XCB_XKB_STATE_PART_GROUP_BASE |
                          XCB_XKB_STATE_PART_GROUP_LATCH | XCB_XKB_STATE_PART_GROUP_LOCK;
    // The affect mask picks which bits to change and the details give their new values, so equal
    // masks switch on every part named.
    details.stateDetails = details.affectState;
    xcb_xkb_select_events_aux(conn, static_cast<xcb_xkb_device_spec_t>(*keyboardId), events, 0, 0, mapParts,
                              mapParts, &details);
    // Sends the selection now, even if the caller goes on to wait for events without another
    // request.
    xcb_flush(conn);
    return true;
}

void reloadKeymap(xkb_context *context, xcb_connection_t *conn, int32_t keyboardId, xkb_keymap *&keymap,
                  xkb_state *&state)
{
    // Both new objects are built before the old ones are touched, so a failure at either step
    // leaves a matching pair in place.
    xkb_keymap *newMap = xkb_x11_keymap_new_from_device(context, conn, keyboardId, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!newMap) return;
    xkb_state *newState = xkb_x11_state_new_from_device(newMap, conn, keyboardId);
    if (!newState) {
        xkb_keymap_unref(newMap);
        return;
    }
    // Keymap and state are replaced together because a state is bound to the keymap it was made
    // from. Either may be null on the first load; copies of the old pointers held elsewhere must
    // not be used after this unless they hold their own reference.
    if (state) xkb_state_unref(state);
    if (keymap) xkb_keymap_unref(keymap);
    keymap = newMap;
    state = newState;
}

Notice follow(const xcb_generic_event_t *event, xcb_connection_t *conn, xkb_context *context, int32_t keyboardId,
              xkb_keymap *&keymap, xkb_state *&state, uint8_t *mods)
{
    // XKB events share one event code and begin with the same fields, so any of them can be read
    // through this type to get xkbType and deviceID. The caller must pass only events carrying the
    // code begin() stored in firstEvent.
    const auto *any = reinterpret_cast<const xcb_xkb_new_keyboard_notify_event_t *>(event);
    if (any->deviceID != keyboardId) return Notice::other;
    switch (any->xkbType) {
    case XCB_XKB_NEW_KEYBOARD_NOTIFY:
    case XCB_XKB_MAP_NOTIFY:
        reloadKeymap(context, conn, keyboardId, keymap, state);
        // Reports that a map notice arrived, even if the reload failed and the old map stays.
        return Notice::map;
    case XCB_XKB_STATE_NOTIFY: {
        const auto *s = reinterpret_cast<const xcb_xkb_state_notify_event_t *>(event);
        // The state is null until a reload has succeeded; the modifier mask is still reported
        // then. The base, latched and locked parts go in separately, and xkbcommon works out the
        // effective state from them.
        if (state)
            xkb_state_update_mask(state, s->baseMods, s->latchedMods, s->lockedMods,
                                  static_cast<xkb_layout_index_t>(s->baseGroup),
                                  static_cast<xkb_layout_index_t>(s->latchedGroup),
                                  static_cast<xkb_layout_index_t>(s->lockedGroup));
        if (mods) *mods = s->mods;
        return Notice::state;
    }
    default:
        return Notice::other;
    }
}

}  // namespace xkbfollowing
