/*
 * Runs the settings view against a real X server, where key grabs, keyboard layouts and
 * permissions are the desktop's own. A second X client checks from outside whether a combination
 * is taken, and the labels under the rows show what the application makes of it. Each test starts
 * its coordinator itself, then shows a tab, because the view needs a coordinator to exist. The
 * tests act on the desktop they run on: one switches keyboard layouts and sets "us" at its end,
 * and the last one stops the sound server.
 */
#include "SettingsFixture.h"
#include "app/pages/settings/HotkeyBindingRow.h"
#include "app/pages/settings/HotkeysTab.h"
#include "app/pages/settings/PermissionsTab.h"
#include "common/QtPrinters.h"
#include "grantwell/PermissionGuidanceBanner.h"
#include "hotkeys/HotkeyAction.h"
#include "platform/x11/X11KeyGrabber.h"
#include "platform/x11/XConnection.h"

// xkb.h names a struct member "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <QDir>
#include <QMap>
#include <QProcess>
#include <QFile>
#include <csignal>

namespace {

// Another X client: tries to grab combinations the way another program would.
class OtherClient {
public:
    // The X server refuses a grab of a combination that another client holds on the same window.
    // The checked request waits for the server's verdict, and no error means that the grab is now
    // held, until ungrab() or until the connection closes.
    bool grab(uint32_t key, uint16_t mask)
    {
        auto cookie = xcb_grab_key_checked(conn, 0, conn.root(), mask, static_cast<xcb_keycode_t>(key),
                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        XReply<xcb_generic_error_t> error(xcb_request_check(conn, cookie));
        return !error;
    }
    void ungrab(uint32_t key, uint16_t mask)
    {
        xcb_ungrab_key(conn, static_cast<xcb_keycode_t>(key), conn.root(), mask);
        // An ungrab request has no reply and may sit in the output buffer. Asking for the input
        // focus forces a round trip, so the server has released the key by the time this returns.
        // Without it, a grab by the application could reach the server first and be refused.
        XReply<xcb_get_input_focus_reply_t> r(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
    }
    // Whether another program could take the combination right now.
    bool canGrab(uint32_t key, uint16_t mask)
    {
        // Leaves nothing held. Don't ask about a combination that this client itself holds: the
        // server lets a client repeat its own grab, so the answer would be true and the ungrab
        // would then drop the real one.
        if (!grab(key, mask)) return false;
        ungrab(key, mask);
        return true;
    }
    // A connection of its own, since grabs conflict only between different clients.
    XConnection conn;
};

// The settings view over a coordinator that grabs its hot keys on the test
// desktop's X server.
class SettingsDesktop : public SettingsFixture {
protected:
    // Calls AppFixture::SetUp() directly, because SettingsFixture::SetUp() would start a
    // coordinator before the hot key center with the X11 grabber is in place.
    void SetUp() override
    {
        // A fatal failure in SetUp() keeps the test body from running, so no layout is changed and
        // no process is ended outside the test desktop.
        ASSERT_TRUE(qEnvironmentVariableIsSet("VELLUMARK_TEST_DESKTOP")) << "needs the test desktop";
        AppFixture::SetUp();
        grabber = nullptr;
        center = std::make_unique<SystemHotkeyCenter>(std::make_unique<X11KeyGrabber>());
        ASSERT_TRUE(other.conn.ok());
    }

    // Without an argument the probe from dependencies() stays in use. Must run before a view is
    // shown.
    void startCoordinator(std::shared_ptr<PermissionProbe> permissionProbe = {})
    {
        AppStateDependencies d = dependencies();
        if (permissionProbe) d.permissionProbe = std::move(permissionProbe);
        state = std::make_unique<AppState>(std::move(d));
        AppState *raw = state.get();
        // Both the services and the history have to be ready, since they finish starting only
        // while events are pumped.
        ASSERT_TRUE(pumpUntil([raw] { return raw->servicesStarted() && raw->historyFlows().isLoaded(); }));
    }

    // Needs a running coordinator, because showView() dereferences state.
    HotkeysTab &showHotkeys()
    {
        showView();
        view->selectTab(SettingsView::Tab::hotkeys);
        settle();
        return *view->hotkeysTab();
    }

    // Connects anew for each test, and closing the connection releases any grab that a failed test
    // left behind.
    OtherClient other;
};

TEST_F(SettingsDesktop, WhileARowRecordsAnotherProgramCanTakeTheCombinationAndAfterEscapeItCannot)
{
    startCoordinator();
    HotkeysTab &tab = showHotkeys();
    const HotkeyBinding area = *state->hotkeys().binding(HotkeyAction::captureArea);
    const auto key = center->keyCode(area.keyEquivalent);
    ASSERT_TRUE(key.has_value());
    const uint16_t mask = area.modifiers.x11Modifiers();
    // The starting point for the next checks: if the application had never held the combination,
    // finding it free while recording would mean nothing.
    ASSERT_FALSE(other.canGrab(*key, mask)) << "held by the application while idle";

    view->findChild<QPushButton *>("hotkeyEdit-" + area.id)->click();
    settle();
    ASSERT_EQ(view->recordingBindingID(), area.id);
    EXPECT_TRUE(other.canGrab(*key, mask)) << "released while the row records";

    HotkeyKeyCatcher *catcher = tab.row(area.id)->catcher();
    ASSERT_TRUE(catcher);
    // The key goes straight to the widget as a Qt event and doesn't pass through the X server, so
    // grabs have no part in it.
    QTest::keyClick(catcher, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(view->recordingBindingID().has_value());
    EXPECT_FALSE(other.canGrab(*key, mask)) << "held again after Escape";
}

TEST_F(SettingsDesktop, ACombinationAnotherProgramHoldsShowsAsUnavailableUnderItsRow)
{
    startCoordinator();
    HotkeysTab &tab = showHotkeys();
    const auto key = center->keyCode(QStringLiteral("k"));
    ASSERT_TRUE(key.has_value());
    // No binding of the application uses it: only the other program holds it.
    const HotkeyModifiers ctrlAltShift{HotkeyModifiers::control(), HotkeyModifiers::option(), HotkeyModifiers::shift()};
    // Taken before the application asks for it, so that it is the application's grab that gets
    // refused.
    ASSERT_TRUE(other.grab(*key, ctrlAltShift.x11Modifiers()));

    // Kept as a preset or an older record would keep it (the recorder itself
    // refuses it now).
    const HotkeyBinding window = *state->hotkeys().binding(HotkeyAction::captureWindow);
    view->findChild<QPushButton *>("hotkeyEdit-" + window.id)->click();
    settle();
    tab.commitRecording(window, QStringLiteral("k"), ctrlAltShift);
    // The refusal shows up only after events have run, and each try settles first so that it looks
    // at the current rows.
    ASSERT_TRUE(pumpUntil([&] {
        settle();
        return !textOf("hotkeyUnavailable-" + window.id).isEmpty();
    }));
    EXPECT_EQ(textOf("hotkeyUnavailable-" + window.id), "Another app already uses this shortcut. Pick a different one.");
    EXPECT_TRUE(view->findChild<QPushButton *>("hotkeyEdit-" + window.id)->property("troubled").toBool());
    // The message belongs to the refused binding alone; another row must stay without one.
    EXPECT_TRUE(textOf("hotkeyUnavailable-captureArea").isEmpty());

    // Hidden while the row records again.
    view->findChild<QPushButton *>("hotkeyEdit-" + window.id)->click();
    settle();
    // Visibility isn't enough here: the label must no longer exist, which settle() makes possible
    // by carrying out late deletions.
    EXPECT_FALSE(view->findChild<QLabel *>("hotkeyUnavailable-" + window.id));
    tab.cancelRecording();
    other.ungrab(*key, ctrlAltShift.x11Modifiers());
}

// Runs setxkbmap with these arguments on the test desktop.
bool setKeyboardLayout(const QStringList &arguments) { return QProcess::execute("setxkbmap", arguments) == 0; }

// Makes a layout group the active one, as a layout-switch key does.
void lockKeyboardGroup(XConnection &conn, uint8_t group)
{
    // The server expects a client to announce its use of XKB before it sends other XKB requests.
    XReply<xcb_xkb_use_extension_reply_t> xkb(xcb_xkb_use_extension_reply(conn, xcb_xkb_use_extension(conn, 1, 0), nullptr));
    // Only the group lock is set; the zeros leave modifiers and latches alone. Groups count from
    // 0, so with "us,ru" group 1 is the Russian layout.
    xcb_xkb_latch_lock_state(conn, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 1, group, 0, 0, 0);
    // A round trip, as in ungrab(): the new group is in force when the function returns.
    XReply<xcb_get_input_focus_reply_t> r(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
}

// What the Hotkeys tab says under every row, by binding id.
QMap<QString, QString> rowIssues(const SettingsView &view)
{
    // A row without a visible message has no entry, so a missing key means silence. The prefix is
    // cut off the name: "hotkeyUnavailable-snapLarger" becomes "snapLarger".
    QMap<QString, QString> out;
    for (auto *label : view.findChildren<QLabel *>())
        if (label->objectName().startsWith("hotkeyUnavailable-") && label->isVisibleTo(&view))
            out.insert(label->objectName().mid(int(qstrlen("hotkeyUnavailable-"))), label->text());
    return out;
}

TEST_F(SettingsDesktop, EveryKeyboardLayoutGetsTrueWordsUnderItsRows)
{
    ASSERT_TRUE(setKeyboardLayout({"-layout", "us,ru"}));
    startCoordinator();
    showHotkeys();
    // The second layout active: every shortcut keeps its key, nobody is blamed.
    lockKeyboardGroup(other.conn, 1);
    // Asks for the check directly, so the empty result below doesn't depend on when the
    // application notices the new group.
    view->hotkeysTab()->refreshSystemShortcuts();
    settle();
    EXPECT_EQ(rowIssues(*view), (QMap<QString, QString>{}));

    // The map some must not be empty, since the wait below takes its first entry. QMap sorts by
    // key, so for "ru" that is "recordToggle" and not "snapThrowRight".
    struct Case {
        QStringList layout;
        QMap<QString, QString> some;  // rows that must say this
        QStringList silent;           // rows that must say nothing
    };
    const QString noR = "Your keyboard layout has no key for “R”. Pick a different one.";
    const QString bracketAltGr =
        "Your keyboard layout types “[” only with AltGr, so no key can stand for it in a shortcut. Pick a different one.";
    // When two shortcuts fall on one key, only one row carries the message: with "ru"
    // snapThrowRight names Move to Left Edge, while snapThrowLeft stays silent.
    const Case cases[] = {
        {{"ru"},
         {{"recordToggle", noR},
          {"snapThrowRight", "With your keyboard layout this is the same key as Move to Left Edge (Ctrl+Alt+Super+,). "
                             "Pick a different one."}},
         {"snapThrowLeft", "captureArea", "snapLarger"}},
        {{"fr"}, {{"snapCycleLeft", bracketAltGr}}, {"recordToggle", "snapThrowRight", "allInOne", "captureArea"}},
        {{"de"}, {{"snapCycleLeft", bracketAltGr}}, {"snapSmaller", "snapLarger", "snapThrowRight"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.layout.join(' ').toStdString());
        ASSERT_TRUE(setKeyboardLayout(c.layout));
        ASSERT_TRUE(pumpUntil([&] {
            settle();
            return rowIssues(*view).value(c.some.firstKey()) == c.some.first();
        })) << "the new layout was never taken in: " << rowIssues(*view).value(c.some.firstKey()).toStdString();
        const QMap<QString, QString> issues = rowIssues(*view);
        for (auto it = c.some.begin(); it != c.some.end(); ++it)
            EXPECT_EQ(issues.value(it.key()), it.value()) << it.key().toStdString();
        for (const QString &id : c.silent) EXPECT_FALSE(issues.contains(id)) << id.toStdString();
        // Covers the rows that the case doesn't name as well: a layout problem must not be blamed
        // on another program.
        for (const QString &text : issues) EXPECT_NE(text, "Another app already uses this shortcut. Pick a different one.");
    }
    // The layout belongs to the whole desktop and would otherwise stay in force for the tests that
    // follow.
    ASSERT_TRUE(setKeyboardLayout({"us"}));
}

// The process id of the test desktop's sound server, from its own pid file.
std::optional<pid_t> soundServerPid()
{
    QFile file(QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).filePath("pulse/pid"));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    bool ok = false;
    const pid_t pid = file.readAll().trimmed().toInt(&ok);
    // Empty or non-numeric content clears ok. The lower bound matters because the result goes to
    // kill(), where 0 and negative numbers address groups of processes and 1 is the init process.
    return ok && pid > 1 ? std::optional(pid) : std::nullopt;
}

TEST_F(SettingsDesktop, PermissionsShowWhatTheDesktopAllowsAndTheMicrophoneFollowsTheSoundServer)
{
    // The system's own probe replaces the double, so the words below describe the real desktop.
    startCoordinator(std::make_shared<SystemPermissionProbe>());
    showView();
    view->selectTab(SettingsView::Tab::permissions);
    // Settles before each lookup, so it can serve directly as the condition of a wait.
    auto word = [&](PermissionKind kind) {
        settle();
        QWidget *row = find("permission-" + rawValue(kind));
        return row ? row->findChild<QLabel *>("permissionStatusWord")->text() : QString();
    };
    // The first wait also covers the lines below, which read what the tab has shown by then.
    ASSERT_TRUE(pumpUntil([&] { return word(PermissionKind::microphone) == "found"; }));
    EXPECT_EQ(word(PermissionKind::screenRecording), "found");
    EXPECT_EQ(word(PermissionKind::accessibility), "found") << "openbox manages the windows";
    // Not even hidden banners may exist here, as visibility isn't asked.
    EXPECT_TRUE(view->findChildren<PermissionGuidanceBanner *>().isEmpty());
    EXPECT_TRUE(find("settingsPermissionsOK"));
    EXPECT_EQ(textOf("settingsAccessibilityGranted"),
              "A window manager that supports EWMH is running: window tools can move windows.");
    EXPECT_EQ(textOf("settingsScreenCaptureGranted"), "This is an X11 session: Vellumark can read the screen.");

    // The sound server goes away while the tab stays open.
    const auto pid = soundServerPid();
    ASSERT_TRUE(pid.has_value()) << "the test desktop's PulseAudio writes its pid file";
    ASSERT_EQ(::kill(*pid, SIGTERM), 0);
    // Nothing is pressed: the tab's own repeated reading has to notice that the server is gone.
    ASSERT_TRUE(pumpUntil([&] { return word(PermissionKind::microphone) == "not found"; }));
    EXPECT_EQ(word(PermissionKind::screenRecording), "found");
    EXPECT_TRUE(find("settingsPermissionsOK")) << "the microphone stays optional";
}

}  // namespace
