#pragma once
#include "hotkeys/HotkeyModifiers.h"

#include <QString>
#include <cstdint>
#include <memory>

struct GrabbedKeyEvent;
class QKeyEvent;

// One key press as the switcher's key rules read it.
struct WindowPeekKeyPress {
    // The key's name in the hot-key vocabulary: "tab", "escape", "return",
    // "space", "left" … "down", "delete" (Backspace), "forwarddelete"
    // (Delete), or the lower-cased character the key types unmodified; empty
    // for a key with neither (a lone modifier, a function key).
    QString name;
    // What the key types with no modifier held (empty for control keys).
    QString characters;
    HotkeyModifiers modifiers;
    uint32_t serverTime = 0;
    // What the key types with its modifiers; handed on to the search field.
    QString text;
};

// A key from the keyboard grab, in the switcher's terms.
WindowPeekKeyPress windowPeekKeyPress(const GrabbedKeyEvent &event);
// A key the toolkit delivered (the panel had the focus without a grab).
WindowPeekKeyPress windowPeekKeyPress(const QKeyEvent &event);
// The toolkit event that hands a key the switcher let through to the focused
// control of the panel (the search field edits, moves its caret, selects).
std::unique_ptr<QKeyEvent> toolkitKeyEvent(const WindowPeekKeyPress &key);
