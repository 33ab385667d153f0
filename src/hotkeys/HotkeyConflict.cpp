/*
 * Finds what a binding clashes with and words the result for display. detect() looks first for
 * another binding in the list with the same key and modifiers, then asks systemShortcutTitle()
 * about the catalogue of well-known shortcuts. A binding without a key has no conflicts.
 */
#include "hotkeys/HotkeyConflict.h"

#include "hotkeys/HotkeyRegistry.h"
#include "hotkeys/WellKnownShortcuts.h"

// The kind is part of the id, so a duplicate and a system conflict of one binding stay distinct
// even under equal titles.
QString HotkeyConflict::id() const
{
    return bindingID + QLatin1Char('-') + (kind == Kind::duplicate ? QStringLiteral("dup-") : QStringLiteral("sys-")) +
           title;
}

QString HotkeyConflict::message() const
{
    return (kind == Kind::system ? QStringLiteral("Conflicts with ") : QStringLiteral("Also assigned to ")) + title;
}

std::optional<QString> HotkeyConflict::systemShortcutTitle(const QString &key, HotkeyModifiers modifiers,
                                                           std::optional<HotkeyAction> action)
{
    const QString k = catalogueKeyName(key);
    if (k.isEmpty()) return std::nullopt;
    for (const WellKnownShortcut &s : wellKnownShortcuts()) {
        if (s.key != k || s.modifiers != modifiers) continue;
        // A key one of our actions takes on purpose clashes only for the others.
        if (s.takenOnPurposeBy && (!action || *action == *s.takenOnPurposeBy)) continue;
        return s.title;
    }
    return std::nullopt;
}

QList<HotkeyConflict> HotkeyConflict::detect(const HotkeyBinding &b, const QList<HotkeyBinding> &list)
{
    QList<HotkeyConflict> out;
    const QString key = b.normalizedKey();
    if (key.isEmpty()) return out;
    if (HotkeyRegistry::duplicateBindingIDs(list).contains(b.id)) {
        // Stops at the first match in list order. With A, B and C on the same combination, A is
        // told of B, while B and C are both told of A.
        for (const HotkeyBinding &other : list) {
            if (other.id == b.id) continue;
            if (other.isAssigned() && other.normalizedKey() == key && other.modifiers == b.modifiers) {
                out.append({b.id, Kind::duplicate, hotkeyaction::title(other.action)});
                break;
            }
        }
    }
    if (auto title = systemShortcutTitle(key, b.modifiers, b.action)) out.append({b.id, Kind::system, *title});
    return out;
}

QList<HotkeyConflict> HotkeyConflict::detectAll(const QList<HotkeyBinding> &list)
{
    QList<HotkeyConflict> out;
    // A clashing pair is reported from both sides, once for each binding. The duplicate search
    // runs over the whole list for each entry.
    for (const HotkeyBinding &b : list) out.append(detect(b, list));
    return out;
}
