#pragma once
#include "hotkeys/HotkeyBinding.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

class SettingsStore;

// The user's complete, ordered set of bindings. Every lookup takes the first
// match. Stored as one JSON record under storageKey.
struct HotkeyRegistry {
    QList<HotkeyBinding> bindings = defaultBindings();

    static inline const QString storageKey = QStringLiteral("vellumark.hotkeys.v1");

    bool operator==(const HotkeyRegistry &) const = default;

    // The 42 built-in bindings; each id is its action's raw value.
    static const QList<HotkeyBinding> &defaultBindings();

    // The stored registry, or nothing when the key is absent or its record
    // doesn't decode as a whole (a missing field, a wrong type or an unknown
    // action voids the entire record).
    static std::optional<HotkeyRegistry> load(const SettingsStore &store);
    static std::optional<HotkeyRegistry> fromJsonData(const QByteArray &json);
    // {"bindings":[{"id":…,"action":…,"keyEquivalent":…,"modifiers":…},…]}
    QByteArray toJsonData() const;
    void save(SettingsStore &store) const;

    // The defaults with every stored binding upserted in stored order: a
    // stored binding replaces the default with the same id in place, others
    // follow the 42. Without a readable record, the defaults.
    static HotkeyRegistry loadedOverDefaults(const SettingsStore &store);

    std::optional<HotkeyBinding> binding(HotkeyAction action) const;
    // Replaces the first binding with the same id, else appends.
    void upsert(const HotkeyBinding &b);

    // The given bindings followed by each default whose action they lack; a
    // default whose combination is already taken comes unassigned.
    static QList<HotkeyBinding> completedWithDefaults(const QList<HotkeyBinding> &list);

    // formatHotkey of the first binding whose action performs the window
    // action (by its raw value, "leftHalf"); nothing when none maps to it.
    std::optional<QString> displayStringForSnapAction(const QString &windowAction) const;

    // Ids of the bindings whose combination occurs more than once among the
    // bindings with a key.
    static QSet<QString> duplicateBindingIDs(const QList<HotkeyBinding> &list);
};
