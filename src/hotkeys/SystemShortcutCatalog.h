#pragma once
#include "hotkeys/HotkeyModifiers.h"

#include <QList>
#include <QUrl>

#include <cstdint>

// The desktop's own enabled shortcuts and the link to its keyboard
// settings. An X11 desktop publishes no list of the shortcuts it reserves:
// a combination something else holds shows up as a refused registration
// instead, so the list is empty.
namespace SystemShortcutCatalog {

struct Shortcut {
    uint16_t keyCode = 0;
    HotkeyModifiers modifiers;
    bool operator==(const Shortcut &) const = default;
};

QList<Shortcut> enabledShortcuts();
// Kept as data; the desktop has no handler for it, so opening it reports
// that it isn't available.
const QUrl &keyboardSettingsURL();

}  // namespace SystemShortcutCatalog
