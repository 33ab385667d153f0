#pragma once
#include "hotkeys/HotkeyBinding.h"

#include <QList>
#include <QString>

#include <optional>

// One clash of one binding: with another binding of the same registry, or
// with a well-known shortcut of the system.
struct HotkeyConflict {
    enum class Kind { duplicate, system };

    QString bindingID;
    Kind kind = Kind::duplicate;
    // duplicate: the other binding's action title; system: the catalogue title.
    QString title;

    bool operator==(const HotkeyConflict &) const = default;

    // bindingID + "-" + "dup-" or "sys-" + the title.
    QString id() const;
    // "Conflicts with <title>" or "Also assigned to <other title>".
    QString message() const;

    // The title of the first well-known desktop shortcut (wellKnownShortcuts)
    // with this key and exactly these modifiers, as a clash for `action`: a
    // shortcut that one of our actions exists to take (the switcher's
    // Alt+Tab) clashes only for the other actions, and not at all when no
    // action is given.
    static std::optional<QString> systemShortcutTitle(const QString &key, HotkeyModifiers modifiers,
                                                      std::optional<HotkeyAction> action = std::nullopt);
    // At most two conflicts of b within list, the duplicate first.
    static QList<HotkeyConflict> detect(const HotkeyBinding &b, const QList<HotkeyBinding> &list);
    static QList<HotkeyConflict> detectAll(const QList<HotkeyBinding> &list);
};
