#include "hotkeys/HotkeyConflict.h"

#include "hotkeys/HotkeyRegistry.h"

#include <array>

namespace {

struct CatalogueEntry {
    const char *key;
    int modifiers;
    const char *title;
};

// Shortcuts that Linux desktops or almost every application hold, named as
// their users know them. Modifier values: Ctrl 1, Alt 2, Shift 4, Super 8.
// Alt+Tab and Ctrl+Alt+T are left out: the switcher and Right Two-Thirds take
// them by default, on purpose.
constexpr std::array<CatalogueEntry, 26> catalogue{{
    {"print", 0, "Take a screenshot (GNOME, KDE Plasma, Xfce)"},
    {"print", 2, "Screenshot of a window (GNOME, Xfce)"},
    {"print", 4, "Screenshot of the screen (GNOME)"},
    {"s", 12, "Screenshot of an area (KDE Plasma)"},
    {"l", 8, "Lock screen (GNOME, KDE Plasma)"},
    {"l", 3, "Lock screen (Xfce, Cinnamon)"},
    {"tab", 6, "Switch windows backwards (Alt+Shift+Tab)"},
    {"tab", 8, "Switch applications (GNOME)"},
    {"f4", 2, "Close window (Alt+F4)"},
    {"f2", 2, "Run a command (Alt+F2)"},
    {"f1", 2, "Applications menu (KDE Plasma, Xfce)"},
    {"left", 8, "Tile window to the left (GNOME, KDE Plasma)"},
    {"right", 8, "Tile window to the right (GNOME, KDE Plasma)"},
    {"up", 8, "Maximize window (GNOME, KDE Plasma)"},
    {"down", 8, "Restore or minimize window (GNOME, KDE Plasma)"},
    {"d", 8, "Show the desktop (KDE Plasma, Xfce)"},
    {"space", 8, "Switch keyboard layout (GNOME)"},
    {"forwarddelete", 3, "Log out (GNOME, KDE Plasma, Xfce)"},
    {"escape", 3, "Kill a window (KDE Plasma)"},
    {"q", 1, "Quit"},
    {"w", 1, "Close window or tab"},
    {"c", 1, "Copy"},
    {"v", 1, "Paste"},
    {"x", 1, "Cut"},
    {"z", 1, "Undo"},
    {"s", 1, "Save"},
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
