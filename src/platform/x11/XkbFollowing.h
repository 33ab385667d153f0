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

}  // namespace xkbfollowing
