#pragma once
#include <xcb/xcb.h>

#include <cstdint>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

// Following the server's keyboard map and modifier state through XKB on a
// connection of the caller's: what the global input monitor and the active
// keyboard grab both need.
namespace xkbfollowing {

// Sets up XKB on the connection, makes a context and asks for the map, new
// keyboard and state notifications of the core keyboard. The notifications
// are asked for before the map and state are read, so a change between the
// two (a modifier released) is never lost. False when XKB is missing.
bool begin(xcb_connection_t *conn, uint8_t *firstEvent, int32_t *keyboardId, xkb_context **context);

// Reads the map and state again; the old ones stay when either can't be read.
void reloadKeymap(xkb_context *context, xcb_connection_t *conn, int32_t keyboardId, xkb_keymap *&keymap,
                  xkb_state *&state);

enum class Notice { other, map, state };
// Applies an XKB notification of the followed keyboard: a new keyboard or map
// is read again, a state change updates the state. For a state change,
// *mods holds the effective modifier mask the event gives.
Notice follow(const xcb_generic_event_t *event, xcb_connection_t *conn, xkb_context *context, int32_t keyboardId,
              xkb_keymap *&keymap, xkb_state *&state, uint8_t *mods = nullptr);

}  // namespace xkbfollowing
