// The program's shortcuts on the desktops and keyboards users have, driven
// and read as a user does: a bilingual user's keys in the second layout, a
// window manager that keeps the Super key for itself, and the recorder given
// a combination that someone else holds.
#include "app/pages/settings/SettingsView.h"
#include "app_desktop/RealProcessDriver.h"
#include "app_desktop/ScreenText.h"

#include <QProcess>
#include <QTabBar>
#include <QTabWidget>
#include <gtest/gtest.h>

// xkb.h names a struct member "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

namespace
{

using realprocess::waitFor;

constexpr uint16_t kCtrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;

bool setKeyboardLayout(const QStringList &arguments)
{
    return QProcess::execute("setxkbmap", arguments) == 0;
}

// Puts the keyboard back as the test desktop had it, whatever the test did.
struct UsLayoutAfterwards {
    ~UsLayoutAfterwards() { setKeyboardLayout({"us"}); }
};

// Makes a layout group the active one, as a layout-switch key does; true
// once the server has it.
bool lockKeyboardGroup(uint8_t group)
{
    XConnection conn;
    XReply<xcb_xkb_use_extension_reply_t> xkb(
        xcb_xkb_use_extension_reply(conn, xcb_xkb_use_extension(conn, 1, 0), nullptr));
    if (!xkb || !xkb->supported) return false;
    xcb_xkb_latch_lock_state(conn, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 1, group, 0, 0, 0);
    XReply<xcb_xkb_get_state_reply_t> state(
        xcb_xkb_get_state_reply(conn, xcb_xkb_get_state(conn, XCB_XKB_ID_USE_CORE_KBD), nullptr));
    return state && state->lockedGroup == group;
}

// Whether the desktop keeps the Super key pressed alone for itself.
bool desktopKeepsSuperKey()
{
    return realprocess::keyGrabbedElsewhere(XKB_KEY_Super_L, 0);
}

// Another program holding a combination, as a hot-key tool does.
class OtherProgram
{
public:
    bool grab(xkb_keysym_t sym, uint16_t mask)
    {
        m_code = X11Keymap(m_conn.get()).keyCodeForKeysym(sym).value_or(0);
        m_mask = mask;
        XReply<xcb_generic_error_t> error(
            xcb_request_check(m_conn, xcb_grab_key_checked(m_conn, 0, m_conn.root(), mask, m_code, XCB_GRAB_MODE_ASYNC,
                                                           XCB_GRAB_MODE_ASYNC)));
        return m_code && !error;
    }

private:
    XConnection m_conn;
    xcb_keycode_t m_code = 0;
    uint16_t m_mask = 0;
};

// Where a widget of the Settings section's Hotkeys tab lies in the main
// window: the same window built in this process at the real one's client
// size, with the Super key's notice where the real one has it. "tab" is the
// Hotkeys tab's own tab.
std::optional<QPoint> hotkeysWidgetOffset(QSize clientSize, const QString &objectName, bool superKeyHeld)
{
    QTemporaryDir dir;
    SystemHotkeyCenter center(std::make_unique<FakeKeyGrabber>());
    AppStateDependencies d = realprocess::coordinatorDependencies(dir);
    d.hotkeyCenter = &center;
    d.windowPeek = std::make_shared<FakeSwitcher>();
    d.snapPalette = std::make_shared<FakeSnapPalette>();
    d.watchMemoryPressure = false;
    AppState state(std::move(d));
    state.setSection(AppSection::settings);
    MainWindow window(state, true);
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(clientSize);
    window.show();
    auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("settingsTabs"));
    if (!tabs) return std::nullopt;
    const int hotkeys = static_cast<int>(SettingsView::Tab::hotkeys);
    tabs->setCurrentIndex(hotkeys);
    // The coordinator's start (its shortcuts registered with the double),
    // then what the real one found: the Super key's refusals.
    QCoreApplication::sendPostedEvents();
    QHash<QString, HotkeyUnavailability> why;
    if (superKeyHeld)
        for (const HotkeyBinding &b : state.hotkeys().bindings)
            if (b.modifiers.contains(HotkeyModifiers::command())) why.insert(b.id, {HotkeyRefusal::superKeyHeld, {}});
    state.setHotkeyUnavailability(why);
    // The rows built again replace the first ones on a later turn, and are
    // shown (they join a layout on screen already) and laid out on one after.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (objectName == u"tab") return tabs->tabBar()->mapTo(&window, tabs->tabBar()->tabRect(hotkeys).center());
    QWidget *widget = nullptr;
    for (QWidget *w : window.findChildren<QWidget *>(objectName))
        if (w->isVisible()) widget = w;
    if (!widget) return std::nullopt;
    const QPoint at = widget->mapTo(&window, widget->rect().center());
    if (!QRect(QPoint(0, 0), clientSize).contains(at)) return std::nullopt;
    return at;
}

// The program with its hot-key log on: each pressed shortcut's action.
class ShortcutsApp
{
public:
    explicit ShortcutsApp(bool fresh = false)
    {
        app.keepLog(QStringLiteral("com.corvanta.vellumark.app.info=true"));
        started = app.start(fresh);
    }
    // The actions pressed so far, in order.
    QStringList pressed()
    {
        QStringList out;
        for (const QString &line : app.log())
            if (const qsizetype at = line.indexOf(QStringLiteral("hot key pressed: ")); at >= 0)
                out << line.mid(at + 17).trimmed();
        return out;
    }
    // Presses the keys once and waits for the program to name the action.
    bool press(std::initializer_list<xkb_keysym_t> keys, const QString &action)
    {
        const qsizetype before = pressed().size();
        input.chord(keys);
        return waitFor([&] { return pressed().size() > before; }) && pressed().last() == action;
    }
    // Opens Settings and its Hotkeys tab with the pointer; the main window's
    // client frame, once the tab shows its bindings.
    std::optional<QRect> openHotkeys(bool superKeyHeld)
    {
        const auto main = app.settledMainWindow();
        if (!main) return std::nullopt;
        const QRect client = main->clientPixelFrame;
        const auto settings =
            realprocess::mainWindowWidgetOffset(client.size(), sidebarIdentifier(AppSection::settings));
        if (!settings) return std::nullopt;
        input.click(client.topLeft() + *settings);
        const auto tab = hotkeysWidgetOffset(client.size(), QStringLiteral("tab"), superKeyHeld);
        // The tab bar is there once the section is: its General tab is read.
        if (!tab ||
            !waitFor([&] { return realprocess::textOnScreen(client).contains(QStringLiteral("Permissions")); }))
            return std::nullopt;
        input.click(client.topLeft() + *tab);
        if (!waitFor([&] { return realprocess::textOnScreen(client).contains(QStringLiteral("Presets")); }))
            return std::nullopt;
        return client;
    }

    realprocess::RealVellumark app;
    realprocess::Input input;
    bool started = false;
};

} // namespace

// A user with a US and a Russian layout, the Russian one active, whichever
// of the two comes first: the letter shortcuts and "." and "," (one key in
// the Russian layout) keep the keys they have in the US layout, and Settings
// blames no other program.
class KeyboardLayoutsRealProcess : public ::testing::TestWithParam<std::pair<const char *, int>> {};

TEST_P(KeyboardLayoutsRealProcess, TheRussianLayoutsKeysReachTheProgramAndSettingsBlamesNobody)
{
    const auto [layouts, russian] = GetParam();
    UsLayoutAfterwards restore;
    ASSERT_TRUE(setKeyboardLayout({"-layout", layouts}));
    ShortcutsApp run;
    ASSERT_TRUE(run.started && run.input.ok());
    ASSERT_TRUE(realprocess::waitForRecordShortcut()) << "the program never took its letter shortcuts";
    ASSERT_TRUE(lockKeyboardGroup(russian));

    struct Case {
        std::initializer_list<xkb_keysym_t> keys;
        uint16_t mask;
        const char *action;
    };
    constexpr uint16_t kCtrlAltSuper = kCtrlAlt | XCB_MOD_MASK_4;
    const Case cases[] = {
        {{XKB_KEY_Control_L, XKB_KEY_Alt_L, XKB_KEY_Super_L, XKB_KEY_period}, kCtrlAltSuper, "snapThrowRight"},
        {{XKB_KEY_Control_L, XKB_KEY_Alt_L, XKB_KEY_Super_L, XKB_KEY_comma}, kCtrlAltSuper, "snapThrowLeft"},
        {{XKB_KEY_Control_L, XKB_KEY_Alt_L, XKB_KEY_c}, kCtrlAlt, "snapCenter"},
    };
    for (const Case &c : cases) {
        // The program grabs its shortcuts one after another, the record key
        // among the first: each press waits for its own key's grab.
        ASSERT_TRUE(realprocess::waitForShortcut(*(c.keys.end() - 1), c.mask)) << c.action << " was never grabbed";
        EXPECT_TRUE(run.press(c.keys, QString::fromLatin1(c.action)))
            << c.action << " never reached the program; it heard " << run.pressed().join(", ").toStdString();
    }

    const auto window = run.openHotkeys(false);
    ASSERT_TRUE(window) << "the Hotkeys tab never showed";
    const QString text = realprocess::oneLine(realprocess::textOnScreen(*window));
    EXPECT_TRUE(text.contains(QStringLiteral("Recording")))
        << "the letter shortcuts' rows are not in view: " << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Another app"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("keyboard layout"))) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(UsAndRussian, KeyboardLayoutsRealProcess,
                         ::testing::Values(std::pair<const char *, int>{"us,ru", 1}, std::pair<const char *, int>{"ru,us", 0}),
                         [](const auto &param) { return std::string(param.param.second ? "UsFirst" : "RussianFirst"); });

// Where the window manager keeps the Super key (icewm's Windows keys), the
// first run and Settings name the shortcuts that can't be pressed; where it
// doesn't, neither says a word about it.
TEST(DesktopSuperKeyRealProcess, TheFirstRunAndSettingsSayWhichShortcutsTheSuperKeyTakesAway)
{
    const bool held = desktopKeepsSuperKey();
    if (qgetenv("VELLUMARK_WM") == "icewm") {
        ASSERT_TRUE(held) << "icewm keeps the Windows keys by default";
    }
    SettingsStore().remove(QStringLiteral("vellumark.didConfirmSaveLocation"));
    ShortcutsApp run(true);
    ASSERT_TRUE(run.started && run.input.ok());
    const auto sheet = run.app.waitForWindow(QStringLiteral("Where should Vellumark save captures?"));
    ASSERT_TRUE(sheet) << "no first-run question";
    // Registered: the shortcuts' pass is over.
    ASSERT_TRUE(realprocess::waitForShortcut(XKB_KEY_c, kCtrlAlt));
    const QString superKey = QStringLiteral("Super key for itself");
    // Read once it is painted, with the notice when there is one.
    QString question;
    EXPECT_TRUE(waitFor(
        [&] {
            question = realprocess::oneLine(realprocess::textOnScreen(sheet->clientPixelFrame));
            return question.contains(QStringLiteral("Choose Folder")) && question.contains(superKey) == held;
        }))
        << question.toStdString();
    if (held) {
        EXPECT_TRUE(question.contains(QStringLiteral("Capture Area (Shift+Super+1)"))) << question.toStdString();
    }
    ASSERT_TRUE(run.app.sheetHasFocus(*sheet));
    run.input.chord({XKB_KEY_Return});
    ASSERT_TRUE(waitFor([&] { return !run.app.windowExists(sheet->id); })) << "the question stayed";

    const auto window = run.openHotkeys(held);
    ASSERT_TRUE(window) << "the Hotkeys tab never showed";
    const QString text = realprocess::oneLine(realprocess::textOnScreen(*window));
    EXPECT_EQ(text.contains(superKey), held) << text.toStdString();
}

// The recorder given a combination another program holds, or one the
// window manager has bound: it gets the keys (not the other program), says
// they are taken and keeps recording; Escape ends it with nothing kept.
TEST(ShortcutRecorderRealProcess, ACombinationSomeoneElseHoldsIsSaidToBeTaken)
{
    OtherProgram other;
    ASSERT_TRUE(other.grab(XKB_KEY_y, kCtrlAlt));
    const bool superHeld = desktopKeepsSuperKey();
    const bool altTabHeld = realprocess::keyGrabbedElsewhere(XKB_KEY_Tab, XCB_MOD_MASK_1);
    if (qgetenv("VELLUMARK_WM") == "icewm") {
        ASSERT_TRUE(superHeld && altTabHeld) << "icewm keeps the Windows keys and Alt+Tab by default";
    }
    SettingsStore().remove(QStringLiteral("vellumark.hotkeys.v1"));
    ShortcutsApp run;
    ASSERT_TRUE(run.started && run.input.ok());
    ASSERT_TRUE(realprocess::waitForShortcut(XKB_KEY_c, kCtrlAlt)) << "the program never took its shortcuts";
    const auto window = run.openHotkeys(superHeld);
    ASSERT_TRUE(window) << "the Hotkeys tab never showed";
    const auto edit = hotkeysWidgetOffset(window->size(), QStringLiteral("hotkeyEdit-captureArea"), superHeld);
    ASSERT_TRUE(edit) << "Capture Area's row is not in view";
    run.input.click(window->topLeft() + *edit);
    ASSERT_TRUE(realprocess::waitForKeyboardGrab()) << "the recorder never took the keyboard";
    // The row's band, where the prompt stands in for the shortcut.
    const QRect row(window->left(), window->top() + edit->y() - 40, window->width(), 80);

    struct Case {
        bool applies;
        std::initializer_list<xkb_keysym_t> keys;
        const char *says;
    };
    const Case cases[] = {
        {true, {XKB_KEY_Control_L, XKB_KEY_Alt_L, XKB_KEY_y}, "taken by the desktop"},
        {altTabHeld, {XKB_KEY_Alt_L, XKB_KEY_Tab}, "Alt+Tab is taken"},
        {superHeld, {XKB_KEY_Shift_L, XKB_KEY_Super_L, XKB_KEY_2}, "shortcut without Super"},
    };
    for (const Case &c : cases) {
        if (!c.applies) continue;
        SCOPED_TRACE(c.says);
        run.input.chord(c.keys);
        QString text;
        EXPECT_TRUE(waitFor(
            [&] {
                text = realprocess::oneLine(realprocess::textOnScreen(row));
                return text.contains(QString::fromLatin1(c.says));
            }))
            << text.toStdString();
        EXPECT_TRUE(realprocess::keyboardGrabbedElsewhere()) << "the recorder stopped recording";
    }
    run.input.chord({XKB_KEY_Escape});
    EXPECT_TRUE(waitFor([] { return !realprocess::keyboardGrabbedElsewhere(); })) << "Escape didn't end the recording";
    EXPECT_FALSE(SettingsStore().contains(QStringLiteral("vellumark.hotkeys.v1"))) << "nothing was kept";
    EXPECT_TRUE(run.app.log().filter(QStringLiteral("hot key pressed")).isEmpty())
        << "a combination reached the program's shortcuts instead of the recorder";
}
