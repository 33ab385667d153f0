#pragma once
#include "hotkeys/HotkeyModifiers.h"
#include "switcher/WindowPeekEnums.h"

#include <QJsonObject>
#include <QString>
#include <optional>

// One of the nine shortcut slots: slot 0 ("peek-0") is the switcher's own
// action, slots 1 to 8 are extra system-wide shortcuts.
struct WindowPeekShortcut {
    QString id;                // "peek-<slot>"
    bool enabled = false;
    QString keyEquivalent;     // hot-key key name ("tab", "a"); empty = no key
    HotkeyModifiers modifiers;
    WindowPeekScope scope = WindowPeekScope::allWindows;
    std::optional<WindowPeekStyle> styleOverride;
    WindowPeekActivation activation = WindowPeekActivation::releaseToSelect;

    // A disabled slot with no key: what the list is padded with.
    static WindowPeekShortcut emptySlot(int slot);

    // The stored form: `styleOverride` is left out when absent.
    QJsonObject toJson() const;
    // None when a required key is missing or any value has the wrong type
    // or is not a raw value; a null or missing `styleOverride` is none.
    static std::optional<WindowPeekShortcut> fromJson(const QJsonObject &object);

    bool operator==(const WindowPeekShortcut &) const = default;
};
