#pragma once
#include "hotkeys/HotkeyAction.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

class AppState;
class HotkeyRegistry;
class QMenu;

// One entry of a menu as the menus are built from it: tests read the same
// entries without a tray or a menu on screen.
struct MenuEntry {
    enum class Kind { action, separator, text, submenu };
    Kind kind = Kind::action;
    QString title;
    // A second line under the title (the start-recording hint), else empty.
    QString detail;
    QString identifier;
    // The shortcut in the desktop's wording ("Shift+Super+1"), else empty.
    QString shortcut;
    QString helpText;
    bool enabled = true;
    std::function<void()> action;
    std::vector<MenuEntry> children;

    static MenuEntry separator() { return MenuEntry{Kind::separator}; }
};

// What the tray menu does beyond the coordinator's own operations.
struct TrayMenuActions {
    std::function<void()> openMain;
    std::function<void()> openSettings;
    std::function<void()> quit;
};

namespace MenuBarModel {

// The shortcut shown beside the item of an action: the current binding's
// combination, nothing when no key is bound.
QString shortcutText(const HotkeyRegistry &hotkeys, HotkeyAction action);

std::vector<MenuEntry> trayMenu(AppState &state, const TrayMenuActions &actions);
std::vector<MenuEntry> captureMenu(AppState &state);
std::vector<MenuEntry> snapMenu(AppState &state, bool withEllipses = false);
std::vector<MenuEntry> fileMenu(AppState &state, std::function<void()> quit);
std::vector<MenuEntry> viewMenu(AppState &state);
// The ignore item's title for the window-snap service's target application.
QString ignoreItemTitle(AppState &state);

// Replaces the menu's entries with these.
void fillMenu(QMenu *menu, const std::vector<MenuEntry> &entries);

}  // namespace MenuBarModel
