/*
 * Supplies the built-in bindings and works on binding lists: storing them as JSON, merging them
 * and searching them. Loading runs from the settings store through fromJsonData, then
 * loadedOverDefaults lays the result over the defaults with upsert. Two merges exist and match
 * differently: upsert goes by id, completedWithDefaults by action. List order matters throughout,
 * because lookups stop at the first match.
 */
#include "hotkeys/HotkeyRegistry.h"

#include "hotkeys/HotkeyKeyNames.h"
#include "platform/SettingsStore.h"

#include <QHash>
#include <array>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Uses the action's raw value as the id, which is what lets a stored binding with that id replace
// this row in upsert. mods is the sum of the modifier bits: 3 is Ctrl+Alt, 11 is Ctrl+Alt+Super (1
// + 2 + 8), 12 is Shift+Super, 15 is all four.
HotkeyBinding def(HotkeyAction a, const char *key, int mods)
{
    return HotkeyBinding{hotkeyaction::rawValue(a), a, QString::fromLatin1(key), HotkeyModifiers(mods)};
}

}  // namespace

// No default takes a well-known desktop shortcut (WellKnownShortcuts): the
// desktops hold Ctrl+Alt+arrows and Ctrl+Alt+Shift+arrows for workspaces,
// Ctrl+Alt+T, D, F, L, Delete and Backspace for the terminal, the desktop, the
// file manager, locking, logging out and the X server. So halves, restore,
// thirds and two-thirds add Super to Ctrl+Alt, filling adds Shift to the
// halves, and the displays take N and P (next and previous), which every
// layout types without AltGr. The switcher's Alt+Tab is the one exception:
// it exists to take that key.
const QList<HotkeyBinding> &HotkeyRegistry::defaultBindings()
{
    using A = HotkeyAction;
    // Built on the first call and shared afterwards. The empty key of capturePreviousArea keeps
    // that action in the list without giving it a shortcut.
    static const QList<HotkeyBinding> defaults{
        def(A::captureArea, "1", 12),
        def(A::captureWindow, "2", 12),
        def(A::captureFullscreen, "7", 12),
        def(A::recordToggle, "r", 13),
        def(A::openHistory, "h", 11),
        def(A::allInOne, "a", 11),
        def(A::capturePreviousArea, "", 0),
        def(A::snapLeftHalf, "left", 11),
        def(A::snapRightHalf, "right", 11),
        def(A::snapTopHalf, "up", 11),
        def(A::snapBottomHalf, "down", 11),
        def(A::snapMaximize, "return", 3),
        def(A::snapCenter, "c", 3),
        def(A::snapRestore, "delete", 11),
        def(A::snapNextDisplay, "n", 11),
        def(A::snapPreviousDisplay, "p", 11),
        def(A::snapCycleLeft, "[", 3),
        def(A::snapCycleRight, "]", 3),
        def(A::snapCycleMaximize, "m", 3),
        def(A::snapOpenPalette, "p", 3),
        def(A::openWindowPeek, "tab", 2),
        def(A::snapTopLeft, "u", 3),
        def(A::snapTopRight, "i", 3),
        def(A::snapBottomLeft, "j", 3),
        def(A::snapBottomRight, "k", 3),
        def(A::snapGridCenter, "n", 3),
        def(A::snapAlmostMaximize, "return", 7),
        def(A::snapMaximizeHeight, "h", 3),
        def(A::snapMaximizeWidth, "w", 3),
        def(A::snapLarger, "=", 3),
        def(A::snapSmaller, "-", 3),
        def(A::snapFillLeft, "left", 15),
        def(A::snapFillRight, "right", 15),
        def(A::snapThrowLeft, ",", 11),
        def(A::snapThrowRight, ".", 11),
        def(A::snapStash, "s", 11),
        def(A::snapUnstash, "s", 15),
        def(A::snapFirstThird, "d", 11),
        def(A::snapCenterThird, "f", 11),
        def(A::snapLastThird, "g", 11),
        def(A::snapLeftTwoThirds, "e", 11),
        def(A::snapRightTwoThirds, "t", 11),
    };
    return defaults;
}

std::optional<HotkeyRegistry> HotkeyRegistry::fromJsonData(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonValue list = doc.object().value(QStringLiteral("bindings"));
    if (!list.isArray()) return std::nullopt;
    HotkeyRegistry registry;
    // A new registry starts out holding the defaults; without this the decoded rows would be
    // appended behind them.
    registry.bindings.clear();
    for (const QJsonValue &v : list.toArray()) {
        if (!v.isObject()) return std::nullopt;
        auto b = HotkeyBinding::fromJson(v.toObject());
        if (!b) return std::nullopt;
        registry.bindings.append(*b);
    }
    return registry;
}

QByteArray HotkeyRegistry::toJsonData() const
{
    QJsonArray list;
    for (const HotkeyBinding &b : bindings) list.append(b.toJson());
    return QJsonDocument(QJsonObject{{QStringLiteral("bindings"), list}}).toJson(QJsonDocument::Compact);
}

std::optional<HotkeyRegistry> HotkeyRegistry::load(const SettingsStore &store)
{
    const auto data = store.data(storageKey);
    if (!data) return std::nullopt;
    return fromJsonData(*data);
}

void HotkeyRegistry::save(SettingsStore &store) const { store.setData(storageKey, toJsonData()); }

// If the record holds the same id twice, the later entry wins, since each upsert overwrites the
// one before.
HotkeyRegistry HotkeyRegistry::loadedOverDefaults(const SettingsStore &store)
{
    HotkeyRegistry result;
    if (auto stored = load(store))
        for (const HotkeyBinding &b : stored->bindings) result.upsert(b);
    return result;
}

// Returns a copy of the first binding for the action; later bindings of the same action are not
// seen here.
std::optional<HotkeyBinding> HotkeyRegistry::binding(HotkeyAction action) const
{
    for (const HotkeyBinding &b : bindings)
        if (b.action == action) return b;
    return std::nullopt;
}

void HotkeyRegistry::upsert(const HotkeyBinding &b)
{
    for (HotkeyBinding &existing : bindings) {
        if (existing.id == b.id) {
            existing = b;
            return;
        }
    }
    bindings.append(b);
}

// The Spectacle preset shows the clash case: it puts snapMaximize on "f" with 11, which is also
// the default of snapCenterThird, so snapCenterThird is appended without a key.
QList<HotkeyBinding> HotkeyRegistry::completedWithDefaults(const QList<HotkeyBinding> &list)
{
    // Indexed by the action's numeric value, so those values must stay within 0 to count - 1.
    std::array<bool, hotkeyaction::count> actions{};
    QSet<QString> taken;
    for (const HotkeyBinding &b : list) {
        actions[static_cast<size_t>(b.action)] = true;
        // Bindings without a key are not recorded, so several of them can stand side by side
        // without counting as a clash.
        if (b.isAssigned()) taken.insert(b.combinationKey());
    }
    QList<HotkeyBinding> result = list;
    for (const HotkeyBinding &d : defaultBindings()) {
        if (actions[static_cast<size_t>(d.action)]) continue;
        if (d.isAssigned() && taken.contains(d.combinationKey())) {
            HotkeyBinding cleared = d;
            cleared.keyEquivalent.clear();
            cleared.modifiers = HotkeyModifiers();
            result.append(cleared);
        } else {
            result.append(d);
            // Defaults added here count as taken too, so a later default can't repeat their
            // combination.
            if (d.isAssigned()) taken.insert(d.combinationKey());
        }
        actions[static_cast<size_t>(d.action)] = true;
    }
    return result;
}

// An empty windowAction finds nothing, even if some action's window name is empty. A matching
// binding without a key still gives a text, "None".
std::optional<QString> HotkeyRegistry::displayStringForSnapAction(const QString &windowAction) const
{
    for (const HotkeyBinding &b : bindings)
        if (hotkeyaction::windowSnapActionName(b.action) == windowAction && !windowAction.isEmpty())
            return formatHotkey(b.keyEquivalent, b.modifiers);
    return std::nullopt;
}

QSet<QString> HotkeyRegistry::duplicateBindingIDs(const QList<HotkeyBinding> &list)
{
    // Maps each combination to the first id that used it. With a, b and c on one combination, b
    // adds a and b to the result, then c adds c; the first id is inserted again without effect
    // because the result is a set.
    QHash<QString, QString> seen;
    QSet<QString> result;
    for (const HotkeyBinding &b : list) {
        if (!b.isAssigned()) continue;
        const QString combo = b.combinationKey();
        auto it = seen.constFind(combo);
        if (it != seen.constEnd()) {
            result.insert(*it);
            result.insert(b.id);
        } else {
            seen.insert(combo, b.id);
        }
    }
    return result;
}
