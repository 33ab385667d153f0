// The tray menu and the main menu are built from one model; these read it
// without a tray (the test desktop has none).
#include "UiFixture.h"
#include "app/shell/MenuBarModel.h"
#include "recording/RecordingSession.h"

#include <QFile>
#include <QMenu>

namespace {

// Checks the tray, capture, snap and file menus as plain lists of entries, and as a QMenu where
// the shown text matters. A list is a snapshot of the state, so after a change of session or
// hotkeys the tests build it anew before they look. findEntry and titles read one level only, and
// submenus are reached through `children`. findEntry returns a pointer into the list it is given,
// or null, so that list has to outlive the pointer. The last test needs no menu: it searches the
// bytes of the built app module for texts.
const MenuEntry *findEntry(const std::vector<MenuEntry> &entries, const QString &title)
{
    for (const MenuEntry &e : entries)
        if (e.title == title) return &e;
    return nullptr;
}

// Separators become "---", so comparing the result checks the grouping as well as the titles and
// their order.
QStringList titles(const std::vector<MenuEntry> &entries)
{
    QStringList out;
    for (const MenuEntry &e : entries) out << (e.kind == MenuEntry::Kind::separator ? QStringLiteral("---") : e.title);
    return out;
}

}  // namespace

class MenuModelTest : public UiFixture {};

TEST_F(MenuModelTest, TrayMenuItemsShortcutsAndIdentifiers)
{
    auto state = makeStarted();
    bool opened = false, settings = false, quit = false;
    // The callbacks hold references to the three flags, so the entries must not be used once this
    // test's locals are gone.
    const auto entries = MenuBarModel::trayMenu(*state, {[&] { opened = true; }, [&] { settings = true; }, [&] { quit = true; }});
    EXPECT_EQ(titles(entries),
              (QStringList{"Capture Area", "Capture Window", "Capture Fullscreen", "Capture Previous Area", "---",
                           "Start Recording (hides window)", "---", "Snap Window", "---", "Open Vellumark", "History",
                           "Windows", "---", "Settings…", "---", "Quit Vellumark"}));
    struct Case {
        QString title, identifier, shortcut;
    };
    // An empty string means the entry must have none. Capture Window takes its expected shortcut
    // from shortcutText, so that row checks that entry and hotkeys agree, not how the chord is
    // spelled.
    const std::vector<Case> cases = {
        {"Capture Area", "menuCaptureArea", "Shift+Super+1"},
        {"Capture Window", "menuCaptureWindow", MenuBarModel::shortcutText(state->hotkeys(), HotkeyAction::captureWindow)},
        {"Capture Previous Area", "menuCapturePreviousArea", ""},
        {"Start Recording (hides window)", "menuStartRecording", "Ctrl+Shift+Super+R"},
        {"Snap Window", "menuSnapWindow", ""},
        {"Open Vellumark", "menuOpenMain", ""},
        {"Quit Vellumark", "", ""},
    };
    for (const Case &c : cases) {
        const MenuEntry *e = findEntry(entries, c.title);
        ASSERT_NE(e, nullptr) << c.title.toStdString();
        EXPECT_EQ(e->identifier, c.identifier) << c.title.toStdString();
        EXPECT_EQ(e->shortcut, c.shortcut) << c.title.toStdString();
        EXPECT_TRUE(e->enabled);
    }
    EXPECT_EQ(findEntry(entries, "Start Recording (hides window)")->detail, "Or press Ctrl+Shift+Super+R to start/stop");
    EXPECT_EQ(findEntry(entries, "Capture Previous Area")->helpText,
              "Capture the last area you selected again, without dragging");

    const MenuEntry *snap = findEntry(entries, "Snap Window");
    EXPECT_EQ(titles(snap->children).mid(0, 4), (QStringList{"Snap Palette…", "Switcher…", "---", "Left Half"}));
    EXPECT_EQ(snap->children.back().identifier, "menuIgnoreActiveApp");
    EXPECT_TRUE(snap->children.back().title.startsWith("Ignore ")) << snap->children.back().title.toStdString();
    // Separators are entries too and are part of the 28.
    EXPECT_EQ(snap->children.size(), 28u);

    // Starting from Capture, both actions below have to move the section: first to Windows, then
    // to History.
    state->setSection(AppSection::capture);
    findEntry(entries, "Windows")->action();
    EXPECT_EQ(state->section(), AppSection::windows);
    findEntry(entries, "History")->action();
    EXPECT_EQ(state->section(), AppSection::history);
    findEntry(entries, "Quit Vellumark")->action();
    findEntry(entries, "Open Vellumark")->action();
    EXPECT_TRUE(quit && opened);
    // The settings entry was not triggered, so a set flag would mean that another entry runs the
    // wrong callback.
    EXPECT_FALSE(settings);
    findEntry(entries, "Start Recording (hides window)")->action();
    EXPECT_EQ(recording->log, QStringList{"start"});
}

TEST_F(MenuModelTest, RecordingLineFollowsTheSessionAndClearedBindingsShowNothing)
{
    auto state = makeStarted();
    const TrayMenuActions none{};
    for (RecordingPhase phase : {RecordingPhase::recording, RecordingPhase::paused}) {
        RecordingSession session;
        session.phase = phase;
        state->setRecordingSession(session);
        state->setRecordingTimerLabel("01:23");
        const auto entries = MenuBarModel::trayMenu(*state, none);
        // Index 5 follows four capture entries and a separator. During a session the time line
        // takes it and Stop Recording takes 6, where the idle menu has a separator.
        EXPECT_EQ(entries[5].kind, MenuEntry::Kind::text);
        EXPECT_EQ(entries[5].title, "Recording 01:23");
        EXPECT_EQ(entries[6].title, "Stop Recording");
        EXPECT_EQ(entries[6].identifier, "menuStopRecording");
        entries[6].action();
    }
    EXPECT_EQ(recording->log, (QStringList{"stop", "stop"}));
    // A session that is over may still be set in the state; the menu then has to offer a new
    // start.
    for (RecordingPhase phase : {RecordingPhase::finished, RecordingPhase::failed}) {
        RecordingSession session;
        session.phase = phase;
        state->setRecordingSession(session);
        EXPECT_EQ(MenuBarModel::trayMenu(*state, none)[5].identifier, "menuStartRecording");
    }

    HotkeyRegistry registry = state->hotkeys();
    for (HotkeyBinding &b : registry.bindings)
        if (b.action == HotkeyAction::recordToggle) b.keyEquivalent.clear();
    // `registry` is a copy, so the cleared binding reaches the menus only through this call.
    state->setHotkeys(registry);
    const auto entries = MenuBarModel::trayMenu(*state, none);
    EXPECT_EQ(entries[5].shortcut, "");
    EXPECT_EQ(entries[5].detail, "");

    // The capture menu's recording item reads the phase.
    RecordingSession active;
    // The countdown already counts as an active session, so the item has to offer the stop before
    // recording has begun.
    active.phase = RecordingPhase::countdown;
    state->setRecordingSession(active);
    EXPECT_EQ(MenuBarModel::captureMenu(*state).back().title, "Stop Recording");
}

TEST_F(MenuModelTest, MenusShowTheirShortcutsInTheDesktopsWording)
{
    auto state = makeStarted();
    QMenu menu;
    MenuBarModel::fillMenu(&menu, MenuBarModel::captureMenu(*state));
    ASSERT_FALSE(menu.actions().isEmpty());
    // QMenu draws what follows the tab in its shortcut column; the text alone binds no key.
    EXPECT_EQ(menu.actions().first()->text(), "Capture Area\tShift+Super+1");
    const auto file = MenuBarModel::fileMenu(*state, [] {});
    EXPECT_EQ(findEntry(file, "Quit Vellumark")->shortcut, "Ctrl+Q");
    // No update source is configured: the item shows disabled.
    EXPECT_FALSE(findEntry(file, "Check for Updates…")->enabled);
    EXPECT_EQ(titles(MenuBarModel::snapMenu(*state)).last(), "Restore");
}

// A combination whose registration was refused (the window manager keeps
// Alt+Tab) is not advertised: the item stays, its shortcut goes, in the model
// and in the menu shown; the others keep theirs.
TEST_F(MenuModelTest, MenusLeaveOutShortcutsThatWereNotRegistered)
{
    auto state = makeStarted();
    // Each call builds the menu from the current state. The entry is returned by value because the
    // list it sits in is gone once the lambda returns.
    const auto switcher = [&] { return *findEntry(MenuBarModel::snapMenu(*state, true), "Switcher…"); };
    // Without a shortcut to begin with, the empty one expected below would prove nothing.
    ASSERT_EQ(switcher().shortcut, "Alt+Tab");
    state->setUnavailableHotkeyIDs({QStringLiteral("openWindowPeek"), QStringLiteral("captureArea")});
    EXPECT_EQ(switcher().shortcut, "");
    EXPECT_EQ(findEntry(MenuBarModel::trayMenu(*state, {}), "Capture Area")->shortcut, "");
    EXPECT_EQ(findEntry(MenuBarModel::trayMenu(*state, {}), "Start Recording (hides window)")->detail,
              "Or press Ctrl+Shift+Super+R to start/stop");

    QMenu menu;
    MenuBarModel::fillMenu(&menu, MenuBarModel::snapMenu(*state, true));
    QStringList shown;
    // With its shortcut the text would be "Switcher…", a tab and "Alt+Tab". The list holds plain
    // "Switcher…" only if the shortcut was left out, and the joined search then looks for the
    // chord in the other items.
    for (QAction *a : menu.actions()) shown << a->text();
    EXPECT_TRUE(shown.contains("Switcher…")) << shown.join(" | ").toStdString();
    EXPECT_FALSE(shown.join(" | ").contains("Alt+Tab")) << shown.join(" | ").toStdString();

    // Registered again (another chord, or the window manager let it go): shown again.
    state->setUnavailableHotkeyIDs({});
    EXPECT_EQ(switcher().shortcut, "Alt+Tab");
}

// What the built program holds (its texts live in the app module the small
// front program loads): none of the texts that spoke of another system's
// permissions, of points, of the front-most app or of tapping.
TEST(BuiltProgramTexts, NoneOfTheUntrueTextsRemain)
{
    QFile program(QStringLiteral(VELLUMARK_APP_MODULE));
    ASSERT_TRUE(program.open(QIODevice::ReadOnly)) << VELLUMARK_APP_MODULE;
    const QByteArray bytes = program.readAll();
    // In an empty file no text is found, and the checks for absent texts would all pass.
    ASSERT_FALSE(bytes.isEmpty());
    // Qt keeps literal texts as UTF-16; plain C strings as UTF-8.
    const auto holds = [&bytes](const QString &text) {
        // size() counts UTF-16 units of two bytes each, so a text of 3 units is searched as 6
        // bytes.
        const QByteArray utf16(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        return bytes.contains(utf16) || bytes.contains(text.toUtf8());
    };
    // A text known to be in the program has to be found first; otherwise a broken search would
    // pass for absent texts.
    ASSERT_TRUE(holds(QStringLiteral("Ignore Active Window’s App"))) << "the search finds the program's texts";
    for (const QString &untrue :
         {QStringLiteral("Ignore Frontmost App"), QStringLiteral("Pin Frontmost Frame"), QStringLiteral("Gap %1pt"),
          QStringLiteral("tap Remember"), QStringLiteral("Portrait screens put thirds on the sides. Requires Accessibility."),
          QStringLiteral("Open Accessibility settings"), QStringLiteral("Accessibility is off"),
          QStringLiteral("Screen Recording is off"), QStringLiteral("Open Screen Recording settings"),
          QStringLiteral("Granted for this running copy"), QStringLiteral("Requires Accessibility"),
          QStringLiteral("some apps restrict Accessibility"), QStringLiteral("Camera denied")})
        EXPECT_FALSE(holds(untrue)) << untrue.toStdString();
}
