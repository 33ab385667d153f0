#include "hotkeys/HotkeyConflict.h"

#include "hotkeys/HotkeyRegistry.h"

#include <array>

namespace {

struct CatalogueEntry {
    const char *key;
    int modifiers;
    const char *title;
};

constexpr std::array<CatalogueEntry, 24> catalogue{{
    {"3", 12, "macOS Screenshot (fullscreen)"},
    {"4", 12, "macOS Screenshot (selection)"},
    {"5", 12, "macOS Screenshot toolbar"},
    {"6", 12, "macOS Screenshot (Touch Bar / legacy)"},
    {"space", 8, "Spotlight"},
    {"space", 1, "Control Center / Mission Control (common)"},
    {"tab", 8, "App Switcher"},
    {"h", 8, "Hide App"},
    {"m", 8, "Minimize"},
    {"q", 8, "Quit"},
    {"w", 8, "Close Window"},
    {"c", 8, "Copy"},
    {"v", 8, "Paste"},
    {"x", 8, "Cut"},
    {"z", 8, "Undo"},
    {"a", 8, "Select All"},
    {"s", 8, "Save"},
    {"p", 8, "Print"},
    {"n", 8, "New"},
    {"o", 8, "Open"},
    {",", 8, "App Settings"},
    {"q", 10, "Quit and Keep Windows"},
    {"escape", 8, "Force Quit (partial chord)"},
    {"delete", 8, "Delete to Trash (Finder)"},
}};

}  // namespace

QString HotkeyConflict::id() const
{
    return bindingID + QLatin1Char('-') + (kind == Kind::duplicate ? QStringLiteral("dup-") : QStringLiteral("sys-")) +
           title;
}

QString HotkeyConflict::message() const
{
    return (kind == Kind::system ? QStringLiteral("Conflicts with ") : QStringLiteral("Also assigned to ")) + title;
}

std::optional<QString> HotkeyConflict::systemShortcutTitle(const QString &key, HotkeyModifiers modifiers)
{
    const QString k = key.toLower();
    if (k.isEmpty()) return std::nullopt;
    for (const CatalogueEntry &e : catalogue)
        if (k == QLatin1String(e.key) && modifiers.rawValue == e.modifiers) return QString::fromLatin1(e.title);
    return std::nullopt;
}

QList<HotkeyConflict> HotkeyConflict::detect(const HotkeyBinding &b, const QList<HotkeyBinding> &list)
{
    QList<HotkeyConflict> out;
    const QString key = b.normalizedKey();
    if (key.isEmpty()) return out;
    if (HotkeyRegistry::duplicateBindingIDs(list).contains(b.id)) {
        for (const HotkeyBinding &other : list) {
            if (other.id == b.id) continue;
            if (other.isAssigned() && other.normalizedKey() == key && other.modifiers == b.modifiers) {
                out.append({b.id, Kind::duplicate, hotkeyaction::title(other.action)});
                break;
            }
        }
    }
    if (auto title = systemShortcutTitle(key, b.modifiers)) out.append({b.id, Kind::system, *title});
    return out;
}

QList<HotkeyConflict> HotkeyConflict::detectAll(const QList<HotkeyBinding> &list)
{
    QList<HotkeyConflict> out;
    for (const HotkeyBinding &b : list) out.append(detect(b, list));
    return out;
}
