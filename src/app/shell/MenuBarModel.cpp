/*
 * Builds the menus as plain lists of MenuEntry values from the current AppState, then turns such a
 * list into the actions of a QMenu. The list builders read bindings, recording phase and snap
 * target once, so a list is a snapshot and has to be built again to follow a change; MainWindow
 * does so each time a menu is about to open. What an entry does is kept as a closure holding plain
 * pointers into AppState, so the state must outlive the entries and any menu filled from them.
 * Only fillMenu touches widgets, and it copies what it needs, so the list can be a temporary.
 */
#include "app/shell/MenuBarModel.h"

#include "app/coordinator/AppState.h"
#include "app/coordinator/RecordingFlowing.h"
#include "hotkeys/HotkeyKeyNames.h"
#include "recording/RecordingSession.h"
#include "updates/UpdateCoordinator.h"
#include "windows/WindowSnapService.h"

#include <QMenu>

namespace MenuBarModel {

// Gives an empty string both when the action has no binding and when its binding is unassigned.
// fillMenu relies on that: an empty shortcut adds no tab, so the item shows its title alone.
QString shortcutText(const HotkeyRegistry &hotkeys, HotkeyAction action)
{
    const auto binding = hotkeys.binding(action);
    if (!binding || !binding->isAssigned()) return {};
    return formatHotkey(binding->keyEquivalent, binding->modifiers);
}

namespace {

// Common base for the clickable entries. Passing std::nullopt for shortcutOf leaves the shortcut
// empty, either because the command has no hot key or because the caller writes fixed text
// afterwards, as fileMenu does. The closure is taken by value and moved in, so the entry owns its
// copy.
MenuEntry item(AppState &state, const QString &title, std::optional<HotkeyAction> shortcutOf, std::function<void()> action,
               const QString &identifier = {})
{
    MenuEntry e;
    e.title = title;
    e.identifier = identifier;
    if (shortcutOf) e.shortcut = state.shortcutText(*shortcutOf);
    e.action = std::move(action);
    return e;
}

bool recordingActive(AppState &state) { return isActive(state.recordingSession().phase); }

// The recording flows are reached through a pointer that can be null, and then the command does
// nothing. The same holds for stopRecording.
void startRecording(AppState &state)
{
    if (RecordingFlowing *flows = state.recordingFlows()) flows->startRecording();
}

void stopRecording(AppState &state)
{
    if (RecordingFlowing *flows = state.recordingFlows()) flows->stopRecording();
}

}  // namespace

// Names what toggling would do to the current snap target. Without a target, or with a missing or
// empty identifier, the title stays generic. The identifier stands in when there is no localized
// name, and it alone decides between the two wordings: the list lookup is exact, so an ignored
// "org.demo.App" does not match a target "org.demo.app".
QString ignoreItemTitle(AppState &state)
{
    const auto app = state.windowSnap().targetApplication();
    if (!app || !app->bundleID || app->bundleID->isEmpty()) return QStringLiteral("Ignore Active Window’s App");
    const QString name = app->localizedName.value_or(*app->bundleID);
    if (state.windowSnap().preferences().ignoredBundleIDs.contains(*app->bundleID, Qt::CaseSensitive))
        return QStringLiteral("Stop Ignoring ") + name;
    return QStringLiteral("Ignore ") + name;
}

std::vector<MenuEntry> captureMenu(AppState &state)
{
    AppState *s = &state;
    StillCaptureFlows *capture = &state.stillCapture();
    std::vector<MenuEntry> entries{
        item(state, QStringLiteral("Capture Area"), HotkeyAction::captureArea, [capture] { capture->captureArea(); }),
        item(state, QStringLiteral("Capture Window"), HotkeyAction::captureWindow,
             [capture] { capture->captureWindow(); }),
        item(state, QStringLiteral("Capture Fullscreen"), HotkeyAction::captureFullscreen,
             [capture] { capture->captureFullscreen(); }),
        item(state, QStringLiteral("Capture Previous Area"), HotkeyAction::capturePreviousArea,
             [capture] { capture->capturePreviousArea(); }),
        MenuEntry::separator(),
    };
    // Decides only the title, as of now. The menu may stay open while a recording starts or ends,
    // which is why the closure below doesn't reuse this value.
    const bool active = recordingActive(state);
    entries.push_back(item(state, active ? QStringLiteral("Stop Recording") : QStringLiteral("Start Recording"),
                           HotkeyAction::recordToggle, [s] {
                               // The phase is read again when chosen.
                               if (recordingActive(*s)) stopRecording(*s);
                               else startRecording(*s);
                           }));
    return entries;
}

// The ellipses go on the first two titles only, as those open something further; the snap commands
// below read the same in both menus.
std::vector<MenuEntry> snapMenu(AppState &state, bool withEllipses)
{
    AppState *s = &state;
    const QString dots = withEllipses ? QStringLiteral("…") : QString();
    std::vector<MenuEntry> entries{
        item(state, QStringLiteral("Snap Palette") + dots, HotkeyAction::snapOpenPalette, [s] { s->toggleSnapPalette(); }),
        item(state, QStringLiteral("Switcher") + dots,
             HotkeyAction::openWindowPeek, [s] { s->openWindowPeek(); }),
    };
    using A = HotkeyAction;
    // The order here is the order in the menu, and each inner list becomes one block with a
    // separator before it. The four blocks hold 4, 4, 5 and 7 commands, so with the two items
    // above and four separators the menu has 26 entries.
    const std::vector<std::vector<std::pair<QString, A>>> groups = {
        {{QStringLiteral("Left Half"), A::snapLeftHalf},
         {QStringLiteral("Right Half"), A::snapRightHalf},
         {QStringLiteral("Top Half"), A::snapTopHalf},
         {QStringLiteral("Bottom Half"), A::snapBottomHalf}},
        {{QStringLiteral("Top Left"), A::snapTopLeft},
         {QStringLiteral("Top Right"), A::snapTopRight},
         {QStringLiteral("Bottom Left"), A::snapBottomLeft},
         {QStringLiteral("Bottom Right"), A::snapBottomRight}},
        {{QStringLiteral("Left Third"), A::snapFirstThird},
         {QStringLiteral("Center Third"), A::snapCenterThird},
         {QStringLiteral("Right Third"), A::snapLastThird},
         {QStringLiteral("Left Two-Thirds"), A::snapLeftTwoThirds},
         {QStringLiteral("Right Two-Thirds"), A::snapRightTwoThirds}},
        {{QStringLiteral("Maximize"), A::snapMaximize},
         {QStringLiteral("Maximize Height"), A::snapMaximizeHeight},
         {QStringLiteral("Center"), A::snapCenter},
         {QStringLiteral("Next Display"), A::snapNextDisplay},
         {QStringLiteral("Previous Display"), A::snapPreviousDisplay},
         {QStringLiteral("Cycle Left"), A::snapCycleLeft},
         {QStringLiteral("Restore"), A::snapRestore}},
    };
    for (const auto &group : groups) {
        entries.push_back(MenuEntry::separator());
        // A snap item runs like its hot key: accessibility trust first, then the move.
        for (const auto &[title, action] : group)
            entries.push_back(item(state, title, action, [s, a = action] { s->handleHotkey(a); }));
    }
    return entries;
}

// Unlike captureMenu, the recording part changes shape with the phase, and its start and stop
// items are fixed to one direction when the list is built. The callbacks in actions are copied
// into the entries, so the caller needn't keep that struct.
std::vector<MenuEntry> trayMenu(AppState &state, const TrayMenuActions &actions)
{
    AppState *s = &state;
    StillCaptureFlows *capture = &state.stillCapture();
    std::vector<MenuEntry> entries{
        item(state, QStringLiteral("Capture Area"), HotkeyAction::captureArea, [capture] { capture->captureArea(); },
             QStringLiteral("menuCaptureArea")),
        item(state, QStringLiteral("Capture Window"), HotkeyAction::captureWindow,
             [capture] { capture->captureWindow(); },
             QStringLiteral("menuCaptureWindow")),
        item(state, QStringLiteral("Capture Fullscreen"), HotkeyAction::captureFullscreen,
             [capture] { capture->captureFullscreen(); }, QStringLiteral("menuCaptureFullscreen")),
        item(state, QStringLiteral("Capture Previous Area"), HotkeyAction::capturePreviousArea,
             [capture] { capture->capturePreviousArea(); }, QStringLiteral("menuCapturePreviousArea")),
        MenuEntry::separator(),
    };
    // Index 3 is Capture Previous Area, counting from 0 in the list above. Adding or moving an
    // item before it means changing this index too.
    entries[3].helpText = QStringLiteral("Capture the last area you selected again, without dragging");

    if (recordingActive(state)) {
        MenuEntry line;
        line.kind = MenuEntry::Kind::text;
        line.title = QStringLiteral("Recording ") + state.recordingTimerLabel();
        line.enabled = false;
        entries.push_back(line);
        entries.push_back(item(state, QStringLiteral("Stop Recording"), HotkeyAction::recordToggle,
                               [s] { stopRecording(*s); }, QStringLiteral("menuStopRecording")));
        if (RecordingFlowing *flows = state.recordingFlows()) {
            // An active phase other than recording or paused gets neither item, so Stop is then
            // the only recording command offered.
            const RecordingPhase phase = state.recordingSession().phase;
            if (phase == RecordingPhase::recording)
                entries.push_back(item(state, QStringLiteral("Pause Recording"), std::nullopt,
                                       [flows] { flows->pauseRecording(); }, QStringLiteral("menuPauseRecording")));
            else if (phase == RecordingPhase::paused)
                entries.push_back(item(state, QStringLiteral("Resume Recording"), std::nullopt,
                                       [flows] { flows->resumeRecording(); }, QStringLiteral("menuResumeRecording")));
        }
    } else {
        MenuEntry start = item(state, QStringLiteral("Start Recording (hides window)"), HotkeyAction::recordToggle,
                               [s] { startRecording(*s); }, QStringLiteral("menuStartRecording"));
        // With a hot key shown as "Ctrl+Shift+R", fillMenu would write "Start Recording (hides
        // window) — Or press Ctrl+Shift+R to start/stop", then a tab and "Ctrl+Shift+R". Without
        // one the hint is left out, since it would name no key.
        if (!start.shortcut.isEmpty())
            start.detail = QStringLiteral("Or press ") + start.shortcut + QStringLiteral(" to start/stop");
        entries.push_back(start);
    }
    entries.push_back(MenuEntry::separator());

    MenuEntry snap;
    snap.kind = MenuEntry::Kind::submenu;
    snap.title = QStringLiteral("Snap Window");
    snap.identifier = QStringLiteral("menuSnapWindow");
    // The same list as the menu bar's Snap menu, with the ignore item added after a separator of
    // its own.
    snap.children = snapMenu(state, true);
    snap.children.push_back(MenuEntry::separator());
    snap.children.push_back(item(state, ignoreItemTitle(state), std::nullopt,
                                 [s] { s->windowSnap().toggleIgnoredTargetApp(); },
                                 QStringLiteral("menuIgnoreActiveApp")));
    entries.push_back(snap);
    entries.push_back(MenuEntry::separator());

    entries.push_back(item(state, QStringLiteral("Open Vellumark"), std::nullopt, actions.openMain,
                           QStringLiteral("menuOpenMain")));
    entries.push_back(item(state, QStringLiteral("History"), HotkeyAction::openHistory,
                           [s] { s->setSection(AppSection::history); }));
    entries.push_back(item(state, QStringLiteral("Windows"), std::nullopt, [s] { s->setSection(AppSection::windows); }));
    entries.push_back(MenuEntry::separator());
    entries.push_back(item(state, QStringLiteral("Settings…"), std::nullopt, actions.openSettings));
    entries.push_back(MenuEntry::separator());
    entries.push_back(item(state, QStringLiteral("Quit Vellumark"), std::nullopt, actions.quit));
    return entries;
}

// quit may be empty: MainWindow first fills this menu in its constructor, before setQuitAction can
// have been called. The item then has nothing to run until the menu is built again on opening.
std::vector<MenuEntry> fileMenu(AppState &state, std::function<void()> quit)
{
    std::vector<MenuEntry> entries;
    AppState *s = &state;
    MenuEntry open =
        item(state, QStringLiteral("Open Image or Video…"), std::nullopt, [s] { s->editors().chooseFileToEdit(); });
    // Fixed text, not a configurable binding. The key itself works through the QShortcut in
    // MainWindow::buildMenus, as does Ctrl+Q below, so a change of key has to be made in both
    // places.
    open.shortcut = QStringLiteral("Ctrl+O");
    entries.push_back(open);
    // Enabled only in a build with update checks configured, while no check runs.
    updates::UpdateCoordinator &coordinator = updates::UpdateCoordinator::shared();
    MenuEntry updates = item(state, QStringLiteral("Check for Updates…"), std::nullopt,
                             [&coordinator] { coordinator.checkForUpdates(); });
    updates.enabled = coordinator.canCheckForUpdates();
    entries.push_back(updates);
    entries.push_back(MenuEntry::separator());
    MenuEntry q = item(state, QStringLiteral("Quit Vellumark"), std::nullopt, std::move(quit));
    q.shortcut = QStringLiteral("Ctrl+Q");
    entries.push_back(q);
    return entries;
}

std::vector<MenuEntry> viewMenu(AppState &state)
{
    AppState *s = &state;
    return {item(state, QStringLiteral("History"), HotkeyAction::openHistory, [s] { s->setSection(AppSection::history); })};
}

// Replaces the menu's whole content, so it can be called again on the same menu without doubling
// its items. Submenus are filled by the same function, to whatever depth the entries nest.
void fillMenu(QMenu *menu, const std::vector<MenuEntry> &entries)
{
    menu->clear();
    for (const MenuEntry &e : entries) {
        switch (e.kind) {
        case MenuEntry::Kind::separator: menu->addSeparator(); break;
        case MenuEntry::Kind::text: {
            QAction *a = menu->addAction(e.title);
            a->setEnabled(false);
            break;
        }
        case MenuEntry::Kind::submenu: {
            QMenu *sub = menu->addMenu(e.title);
            sub->setObjectName(e.identifier);
            fillMenu(sub, e.children);
            break;
        }
        case MenuEntry::Kind::action: {
            // The shortcut is shown after a tab in the desktop's wording; the
            // global hot keys themselves are registered elsewhere.
            QString text = e.title;
            if (!e.detail.isEmpty()) text += QStringLiteral(" — ") + e.detail;
            if (!e.shortcut.isEmpty()) text += QLatin1Char('\t') + e.shortcut;
            QAction *a = menu->addAction(text);
            a->setObjectName(e.identifier);
            a->setToolTip(e.helpText);
            a->setEnabled(e.enabled);
            // The closure is copied into the connection because the entries are often gone before
            // the user clicks. An entry without one stays visible but does nothing when chosen.
            if (e.action) QObject::connect(a, &QAction::triggered, menu, [action = e.action] { action(); });
            break;
        }
        }
    }
}

}  // namespace MenuBarModel
