#pragma once
#include "hotkeys/HotkeyAction.h"
#include "hotkeys/HotkeyModifiers.h"

#include <QJsonObject>
#include <QString>
#include <Qt>

#include <optional>

// One binding of an action to a key combination. keyEquivalent is a key name
// ("left", "return", "tab", ...) or the single character the key types
// without modifiers; empty means no key is assigned.
struct HotkeyBinding {
    QString id;
    HotkeyAction action = HotkeyAction::captureArea;
    QString keyEquivalent;
    HotkeyModifiers modifiers;

    bool operator==(const HotkeyBinding &) const = default;

    // The key lower-cased, as every consumer compares it.
    QString normalizedKey() const { return keyEquivalent.toLower(); }
    bool isAssigned() const { return !normalizedKey().isEmpty(); }
    // "<modifiers raw value>|<lower-cased key>": how bindings are compared.
    QString combinationKey() const;

    // The key a menu item shows and accepts for this binding (modifiers come
    // from modifiers.qtModifiers()); "?" for an empty key.
    Qt::Key menuKeyEquivalent() const;

    // Exactly the four fields; all are required when reading, other keys are
    // ignored, and an action outside the 42 fails.
    QJsonObject toJson() const;
    static std::optional<HotkeyBinding> fromJson(const QJsonObject &o);
};
