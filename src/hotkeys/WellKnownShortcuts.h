#pragma once
#include "hotkeys/HotkeyAction.h"
#include "hotkeys/HotkeyModifiers.h"

#include <QList>
#include <QString>

#include <optional>

// One shortcut that Linux desktops (GNOME, KDE Plasma, Xfce, Cinnamon, MATE,
// Openbox, the X server itself) or almost every application hold by
// default, with the key in the name form bindings store.
struct WellKnownShortcut {
    QString key;
    HotkeyModifiers modifiers;
    // What it does, with the desktops that bind it: "Launch terminal (GNOME, …)".
    QString title;
    // The action of ours that exists to take this key where the desktop lets
    // it (the window switcher on Alt+Tab): not a clash for that action, and
    // one for every other.
    std::optional<HotkeyAction> takenOnPurposeBy;

    bool operator==(const WellKnownShortcut &) const = default;
};

// The fixed catalogue, most specific titles first: a lookup takes the first
// entry with the key and exactly the modifiers.
const QList<WellKnownShortcut> &wellKnownShortcuts();

// A stored key name in the form the catalogue uses: lower case, the space
// bar as "space" (the recorder stores " "), "enter" as "return", "esc" as
// "escape", "backspace" as "delete".
QString catalogueKeyName(const QString &key);
