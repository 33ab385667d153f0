// The desktop's own shortcuts, read where each desktop keeps them, and the
// hot-key availability check that names them.
#include "AppFixture.h"

#include "hotkeys/SystemShortcutCatalog.h"

#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <sys/stat.h>

namespace {

namespace ssc = SystemShortcutCatalog;

bool writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

// The environment of one desktop session, restored afterwards.
class DesktopSession {
public:
    explicit DesktopSession(const char *desktop)
    {
        for (const char *name : {"XDG_CURRENT_DESKTOP", "GSETTINGS_BACKEND"}) m_saved.emplace_back(name, qgetenv(name));
        qputenv("XDG_CURRENT_DESKTOP", desktop);
        // A settings file in the test's own folder instead of the session's database.
        qputenv("GSETTINGS_BACKEND", "keyfile");
    }
    ~DesktopSession()
    {
        for (const auto &[name, value] : m_saved)
            value.isNull() ? qunsetenv(name) : qputenv(name, value);
    }

private:
    std::vector<std::pair<const char *, QByteArray>> m_saved;
};

bool has(const QList<ssc::DesktopShortcut> &list, const QString &key, int modifiers, const QString &title)
{
    return list.contains(ssc::DesktopShortcut{key, HotkeyModifiers(modifiers), title});
}

}  // namespace

TEST(DesktopShortcuts, AcceleratorNotationsOfTheDesktops)
{
    struct Case {
        std::optional<ssc::DesktopShortcut> (*parse)(const QString &);
        const char *text;
        const char *key;  // nullptr: not representable
        int modifiers;
    };
    const Case cases[] = {
        {ssc::parseGtkAccelerator, "<Super>l", "l", 8},
        {ssc::parseGtkAccelerator, "<Primary><Alt>t", "t", 3},
        {ssc::parseGtkAccelerator, "<Shift><Super>Left", "left", 12},
        {ssc::parseGtkAccelerator, "<Alt>F4", "f4", 2},
        {ssc::parseGtkAccelerator, "Print", "print", 0},
        {ssc::parseGtkAccelerator, "<Control>BackSpace", "delete", 1},
        {ssc::parseGtkAccelerator, "<Hyper>a", nullptr, 0},
        {ssc::parseGtkAccelerator, "", nullptr, 0},
        {ssc::parseKdeShortcut, "Meta+L", "l", 8},
        {ssc::parseKdeShortcut, "Ctrl+Alt+Del", "forwarddelete", 3},
        {ssc::parseKdeShortcut, "Meta+Shift+Print", "print", 12},
        {ssc::parseKdeShortcut, "Meta++", "+", 8},
        {ssc::parseKdeShortcut, "Alt+Esc", "escape", 2},
        {ssc::parseOpenboxKey, "W-l", "l", 8},
        {ssc::parseOpenboxKey, "C-A-Left", "left", 3},
        {ssc::parseOpenboxKey, "S-A-Tab", "tab", 6},
        {ssc::parseOpenboxKey, "H-x", nullptr, 0},
    };
    for (const Case &c : cases) {
        const auto parsed = c.parse(QString::fromUtf8(c.text));
        if (!c.key) {
            EXPECT_FALSE(parsed) << c.text;
            continue;
        }
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(parsed->key, QString::fromUtf8(c.key)) << c.text;
        EXPECT_EQ(parsed->modifiers.rawValue, c.modifiers) << c.text;
    }
    EXPECT_EQ(ssc::desktopFromName("ubuntu:GNOME"), ssc::Desktop::gnome);
    EXPECT_EQ(ssc::desktopFromName("KDE"), ssc::Desktop::kde);
    EXPECT_EQ(ssc::desktopFromName("XFCE"), ssc::Desktop::xfce);
    EXPECT_EQ(ssc::desktopFromName("LXQt:Openbox"), ssc::Desktop::openbox);
    EXPECT_EQ(ssc::desktopFromName("sway"), ssc::Desktop::unknown);
    EXPECT_EQ(ssc::desktopFromName(""), ssc::Desktop::unknown);
}

// GNOME through the real gsettings command, its settings in a key file of
// the test's own configuration folder: the desktop's defaults (Super+L locks
// the screen) and a binding the user changed both count.
TEST_F(AppFixture, GnomeBindingsMakeAHotkeyUnavailableUnderTheirOwnName)
{
    if (QStandardPaths::findExecutable("gsettings").isEmpty()) GTEST_SKIP() << "gsettings is not installed";
    DesktopSession session("ubuntu:GNOME");
    ASSERT_TRUE(writeFile(path("config/glib-2.0/settings/keyfile"),
                          "[org/gnome/desktop/wm/keybindings]\nclose=['<Super>q']\n"
                          "[org/gnome/settings-daemon/plugins/media-keys]\n"
                          "custom-keybindings=['/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/',"
                          " '/not a path/', '/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom1/']\n"
                          "[org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0]\n"
                          "name='Open a terminal'\nbinding='<Super><Shift>t'\ncommand='xterm'\n"
                          // gsettings prints a name with an apostrophe in double quotes.
                          "[org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom1]\n"
                          "name=\"Bob's notes\"\nbinding='<Primary><Alt>n'\ncommand='gedit'\n"));

    const auto read = ssc::desktopShortcuts(ssc::Sources::current());
    EXPECT_TRUE(has(read, "q", 8, "Close window (GNOME)"));
    EXPECT_TRUE(has(read, "t", 8 | 4, "Open a terminal (GNOME)")) << "the user's own shortcuts count too";
    EXPECT_TRUE(has(read, "n", 1 | 2, "Bob's notes (GNOME)"));
    EXPECT_FALSE(has(read, "f4", 2, "Close window (GNOME)"));  // the default the user replaced
    ASSERT_TRUE(has(read, "l", 8, "Lock screen (GNOME)"));

    auto state = makeStarted();
    state->setDesktopShortcuts(ssc::withKeyCodes(read, [&](const QString &name) { return center->keyCode(name); }));
    HotkeyBinding binding = *state->hotkeys().binding(HotkeyAction::captureArea);
    binding.keyEquivalent = "l";
    binding.modifiers = HotkeyModifiers::command();
    EXPECT_EQ(state->hotkeyRouting().hotkeyAvailabilityIssue(binding), HotkeyAvailabilityIssue::desktopShortcut);
    const auto code = center->keyCode("l");
    ASSERT_TRUE(code);
    EXPECT_EQ(ssc::titleOf(state->desktopShortcuts(), uint16_t(*code), binding.modifiers), "Lock screen (GNOME)");
    binding.modifiers = HotkeyModifiers{HotkeyModifiers::command(), HotkeyModifiers::shift()};
    EXPECT_EQ(state->hotkeyRouting().hotkeyAvailabilityIssue(binding), std::nullopt);
}

TEST_F(AppFixture, KdeXfceAndOpenboxFilesAndAnUnknownDesktop)
{
    ssc::Sources sources;
    sources.configHome = path("config");
    sources.configDirs = {path("system")};

    sources.desktop = ssc::Desktop::kde;
    ASSERT_TRUE(writeFile(path("config/kglobalshortcutsrc"),
                          "[ksmserver]\n_k_friendly_name=Session Management\n"
                          "Lock Session=Meta+L\\tScreensaver,Meta+L\\tScreensaver,Lock Session\n"
                          "Log Out=none,Ctrl+Alt+Del,Show Logout Prompt\n"
                          "[kwin]\nWindow Close=Alt+F4,Alt+F4,Close Window\n"));
    auto read = ssc::desktopShortcuts(sources);
    // Two shortcuts on one action are both held; "none" holds nothing.
    EXPECT_EQ(read, (QList<ssc::DesktopShortcut>{{"l", HotkeyModifiers(8), "Lock Session (KDE Plasma)"},
                                                 {"screensaver", HotkeyModifiers(0), "Lock Session (KDE Plasma)"},
                                                 {"f4", HotkeyModifiers(2), "Close Window (KDE Plasma)"}}));

    sources.desktop = ssc::Desktop::xfce;
    ASSERT_TRUE(writeFile(path("config/xfce4/xfconf/xfce-perchannel-xml/xfce4-keyboard-shortcuts.xml"), R"(<?xml version="1.0"?>
<channel name="xfce4-keyboard-shortcuts" version="1.0">
  <property name="commands" type="empty">
    <property name="default" type="empty">
      <property name="&lt;Alt&gt;F2" type="string" value="xfce4-appfinder --collapsed"/>
    </property>
    <property name="custom" type="empty">
      <property name="&lt;Super&gt;l" type="string" value="xflock4"/>
      <property name="override" type="bool" value="true"/>
    </property>
  </property>
  <property name="xfwm4" type="empty">
    <property name="default" type="empty">
      <property name="&lt;Alt&gt;F4" type="string" value="close_window_key"/>
    </property>
  </property>
</channel>)"));
    read = ssc::desktopShortcuts(sources);
    EXPECT_EQ(read, (QList<ssc::DesktopShortcut>{{"l", HotkeyModifiers(8), "Xflock4 (Xfce)"},
                                                 {"f4", HotkeyModifiers(2), "Close window (Xfce)"}}));

    // Openbox: the user's rc.xml is missing, so the system-wide one holds.
    sources.desktop = ssc::Desktop::openbox;
    ASSERT_TRUE(writeFile(path("system/openbox/rc.xml"), R"(<openbox_config>
  <mouse><mousebind button="A-Left" action="Press"><action name="Focus"/></mousebind></mouse>
  <keyboard>
    <chainQuitKey>C-g</chainQuitKey>
    <keybind key="W-l"><action name="Execute"><command>xscreensaver-command -lock</command></action></keybind>
    <keybind key="C-a t"><action name="Execute"><command>xterm</command></action></keybind>
    <keybind key="A-F4"><action name="Close"/></keybind>
  </keyboard>
</openbox_config>)"));
    read = ssc::desktopShortcuts(sources);
    EXPECT_EQ(read, (QList<ssc::DesktopShortcut>{{"l", HotkeyModifiers(8), "Execute (Openbox)"},
                                                 {"a", HotkeyModifiers(1), "Execute (Openbox)"},
                                                 {"f4", HotkeyModifiers(2), "Close (Openbox)"}}));
    // The file the running manager names comes first.
    ASSERT_TRUE(writeFile(path("session-rc.xml"),
                          R"(<openbox_config><keyboard><keybind key="W-e"><action name="Close"/></keybind></keyboard></openbox_config>)"));
    sources.windowManagerConfig = path("session-rc.xml");
    EXPECT_EQ(ssc::desktopShortcuts(sources), (QList<ssc::DesktopShortcut>{{"e", HotkeyModifiers(8), "Close (Openbox)"}}));

    sources.desktop = ssc::Desktop::unknown;
    EXPECT_TRUE(ssc::desktopShortcuts(sources).isEmpty());
}

// The files are outside input: a pipe in place of one is not waited on, and
// a file far bigger than any real one is not read.
TEST_F(AppFixture, OnlyRegularFilesOfASaneSizeAreRead)
{
    ssc::Sources sources;
    sources.configHome = path("config");
    sources.desktop = ssc::Desktop::kde;
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("config/kglobalshortcutsrc")).constData(), 0600), 0);
    EXPECT_TRUE(ssc::desktopShortcuts(sources).isEmpty());

    QFile::remove(path("config/kglobalshortcutsrc"));
    QByteArray huge = "[kwin]\nWindow Close=Alt+F4,Alt+F4,Close Window\n";
    huge += QByteArray(3 * 1024 * 1024, '#');
    ASSERT_TRUE(writeFile(path("config/kglobalshortcutsrc"), huge));
    EXPECT_TRUE(ssc::desktopShortcuts(sources).isEmpty());
}
