/*
 * Builds one fixed list of chords that desktops, the X server, the console and common applications
 * take by convention, and reduces key names to the spelling that list uses. A constant table
 * supplies the irregular chords, and loops add the numbered ones (function keys and digits) behind
 * it. The list is built on the first request and shared by later callers. The table is not run
 * through the name conversion, so its keys have to be written in the converted form already; a
 * differently spelled key would never equal a converted name.
 */
#include "hotkeys/WellKnownShortcuts.h"

namespace {

// Modifier values: Ctrl 1, Alt 2, Shift 4, Super 8.
constexpr int ctrl = 1, alt = 2, shift = 4, super = 8;

// One chord of the table in a form the compiler can build: plain pointers to string literals and
// an int, turned into Qt types only when the list is made. A chord that needs two meanings gets
// one row with both in its title, since nothing later merges rows; a chord entered twice would
// appear twice in the list.
struct Row {
    // Lower-case key name as catalogueKeyName returns it. Here "delete" is the Backspace key, as
    // the Ctrl+Alt+Backspace row shows, and "forwarddelete" is the separate key used for logging
    // out.
    const char *key;
    // The constants above joined with |, so ctrl | alt | shift is 1 + 2 + 4 = 7. Zero means the
    // key pressed by itself, as for plain Print or for Super alone, where "super" is the key and
    // not a modifier.
    int modifiers;
    const char *title;
};

// The desktops' defaults as they ship them (GNOME's wm, media-keys and shell
// settings, KDE Plasma's kglobalaccel, Xfce's keyboard-shortcuts channel,
// Cinnamon's and MATE's keybinding settings, Openbox's rc.xml), plus the X
// server's and the Linux console's own keys and what almost every
// application uses. Where desktops differ for one chord, the entry names
// each.
constexpr Row rows[] = {
    // Screenshot keys.
    {"print", 0, "Take a screenshot (GNOME, KDE Plasma, Xfce)"},
    {"print", alt, "Screenshot of a window (GNOME, Xfce, Cinnamon, MATE, Openbox)"},
    {"print", shift, "Screenshot of the screen or an area (GNOME, KDE Plasma, Xfce, Cinnamon)"},
    {"print", ctrl, "Screenshot to the clipboard (Cinnamon)"},
    {"print", ctrl | alt, "Screenshot of a window to the clipboard (Cinnamon)"},
    {"print", ctrl | shift, "Screenshot of an area to the clipboard (Cinnamon)"},
    {"print", super, "Screenshot of the active window (KDE Plasma)"},
    {"print", super | shift, "Screenshot of an area (KDE Plasma)"},
    {"print", super | ctrl, "Screenshot of the window under the pointer (KDE Plasma)"},
    {"s", super | shift, "Screenshot of an area (KDE Plasma)"},
    {"r", ctrl | alt | shift, "Record the screen (GNOME, Cinnamon)"},

    // Terminal, run dialog, menus.
    {"t", ctrl | alt, "Launch terminal (GNOME, KDE Plasma, Xfce, Cinnamon, MATE)"},
    {"f1", alt, "Applications menu (KDE Plasma, Xfce, MATE)"},
    {"f2", alt, "Run a command (GNOME, KDE Plasma, Xfce, Cinnamon, MATE)"},
    {"f3", alt, "Window menu (KDE Plasma) or application finder (Xfce)"},
    {"space", alt, "Window menu (GNOME, Xfce, Cinnamon, MATE, Openbox) or KRunner (KDE Plasma)"},
    {"super", 0, "Activities overview or applications menu (Super alone: GNOME, KDE Plasma, Cinnamon)"},
    {"a", super, "Show applications (GNOME)"},
    {"s", super, "Quick settings or activities overview (GNOME)"},
    {"v", super, "Notification list (GNOME) or clipboard history (KDE Plasma)"},
    {"m", super, "Notification list (GNOME)"},
    {"n", super, "Focus the active notification (GNOME)"},
    {"w", super, "Overview (KDE Plasma)"},
    {"r", super, "Application finder (Xfce)"},
    {"p", super, "Display settings (GNOME, Xfce, Cinnamon)"},
    {"e", super, "File manager (KDE Plasma, Xfce, Openbox)"},
    {"f", ctrl | alt, "File manager (Xfce)"},
    {"o", super, "Screen rotation lock (GNOME, Cinnamon)"},
    {"s", alt | super, "Screen reader (GNOME, Xfce, Cinnamon)"},
    {"8", alt | super, "Magnifier (GNOME)"},
    {"=", alt | super, "Zoom in (GNOME)"},
    {"-", alt | super, "Zoom out (GNOME)"},
    {"escape", ctrl, "Desktop menu (Xfce) or system monitor (KDE Plasma)"},
    {"escape", ctrl | shift, "Task manager (Xfce)"},

    // Lock, log out, the X server.
    {"l", super, "Lock screen (GNOME, KDE Plasma)"},
    {"l", ctrl | alt, "Lock screen (Xfce, Cinnamon)"},
    {"forwarddelete", ctrl | alt, "Log out (GNOME, KDE Plasma, Xfce, Cinnamon, MATE)"},
    {"forwarddelete", ctrl | alt | shift, "Log out without confirmation (KDE Plasma)"},
    {"delete", ctrl | alt, "Kill the X server (Ctrl+Alt+Backspace, where the X server allows it)"},
    {"escape", ctrl | alt, "Kill a window (KDE Plasma, Xfce) or switch panels (GNOME, MATE)"},
    {"escape", ctrl | super, "Kill a window (KDE Plasma)"},

    // Switching windows and applications.
    {"tab", alt, "Switch windows (GNOME, KDE Plasma, Xfce, Cinnamon, MATE, Openbox)"},
    {"tab", alt | shift, "Switch windows backwards (Alt+Shift+Tab)"},
    {"tab", super, "Switch applications (GNOME)"},
    {"tab", super | shift, "Switch applications backwards (GNOME)"},
    {"tab", ctrl | alt, "Switch panels (GNOME, Cinnamon, MATE, Openbox)"},
    {"tab", ctrl | alt | shift, "Switch panels backwards (GNOME, Cinnamon, MATE)"},
    {"`", alt, "Switch windows of the application (GNOME, KDE Plasma, Cinnamon, MATE)"},
    {"escape", alt, "Cycle windows (GNOME, MATE, Openbox)"},
    {"escape", alt | shift, "Cycle windows backwards (GNOME)"},
    {"f6", alt, "Cycle windows of the application (GNOME, MATE) or stick window (Xfce)"},

    // Workspaces.
    {"left", ctrl | alt, "Switch to the workspace on the left (GNOME, Xfce, Cinnamon, MATE, Openbox)"},
    {"right", ctrl | alt, "Switch to the workspace on the right (GNOME, Xfce, Cinnamon, MATE, Openbox)"},
    {"up", ctrl | alt, "Switch to the workspace above (GNOME, Xfce, Cinnamon, MATE, Openbox)"},
    {"down", ctrl | alt, "Switch to the workspace below (GNOME, Xfce, Cinnamon, MATE, Openbox)"},
    {"left", ctrl | alt | shift, "Move the window to the workspace on the left (GNOME, Xfce, Cinnamon, MATE)"},
    {"right", ctrl | alt | shift, "Move the window to the workspace on the right (GNOME, Xfce, Cinnamon, MATE)"},
    {"up", ctrl | alt | shift, "Move the window to the workspace above (GNOME, Xfce, Cinnamon, MATE)"},
    {"down", ctrl | alt | shift, "Move the window to the workspace below (GNOME, Cinnamon, MATE)"},
    {"left", alt | super, "Switch to the workspace on the left (GNOME)"},
    {"right", alt | super, "Switch to the workspace on the right (GNOME)"},
    {"left", ctrl | super, "Switch one desktop to the left (KDE Plasma)"},
    {"right", ctrl | super, "Switch one desktop to the right (KDE Plasma)"},
    {"up", ctrl | super, "Switch one desktop up (KDE Plasma)"},
    {"down", ctrl | super, "Switch one desktop down (KDE Plasma)"},
    {"left", ctrl | shift | super, "Move the window one desktop to the left (KDE Plasma)"},
    {"right", ctrl | shift | super, "Move the window one desktop to the right (KDE Plasma)"},
    {"up", ctrl | shift | super, "Move the window one desktop up (KDE Plasma)"},
    {"down", ctrl | shift | super, "Move the window one desktop down (KDE Plasma)"},
    {"left", alt | shift, "Move the window to the desktop on the left (Openbox)"},
    {"right", alt | shift, "Move the window to the desktop on the right (Openbox)"},
    {"up", alt | shift, "Move the window to the desktop above (Openbox)"},
    {"down", alt | shift, "Move the window to the desktop below (Openbox)"},
    {"left", shift | super, "Move the window to the monitor on the left (GNOME, KDE Plasma, Cinnamon)"},
    {"right", shift | super, "Move the window to the monitor on the right (GNOME, KDE Plasma, Cinnamon)"},
    {"up", shift | super, "Move the window to the monitor above (GNOME, Cinnamon)"},
    {"down", shift | super, "Move the window to the monitor below (GNOME, Cinnamon)"},
    {"d", super, "Show the desktop (KDE Plasma, Cinnamon, Openbox)"},
    {"d", ctrl | alt, "Show the desktop (Xfce, MATE)"},

    // Window operations.
    {"f4", alt, "Close window (Alt+F4)"},
    {"f5", alt, "Restore window (GNOME, Cinnamon, MATE)"},
    {"f7", alt, "Move window (GNOME, Xfce, Cinnamon, MATE)"},
    {"f8", alt, "Resize window (GNOME, Xfce, Cinnamon, MATE)"},
    {"f9", alt, "Minimize window (Xfce, MATE)"},
    {"f10", alt, "Maximize window (GNOME, Xfce, Cinnamon, MATE)"},
    {"f11", alt, "Full screen (Xfce)"},
    {"f12", alt, "Keep window above others (Xfce)"},
    {"left", super, "Tile window to the left (GNOME, KDE Plasma)"},
    {"right", super, "Tile window to the right (GNOME, KDE Plasma)"},
    {"up", super, "Maximize window (GNOME, KDE Plasma)"},
    {"down", super, "Restore or minimize window (GNOME, KDE Plasma)"},
    {"h", super, "Hide window (GNOME)"},
    {"space", super, "Switch keyboard layout (GNOME)"},
    {"space", super | shift, "Switch keyboard layout backwards (GNOME)"},

    // What almost every application uses.
    {"q", ctrl, "Quit"},
    {"w", ctrl, "Close window or tab"},
    {"c", ctrl, "Copy"},
    {"v", ctrl, "Paste"},
    {"x", ctrl, "Cut"},
    {"z", ctrl, "Undo"},
    {"s", ctrl, "Save"},
    {"a", ctrl, "Select all"},
    {"f", ctrl, "Find"},
    {"n", ctrl, "New"},
    {"o", ctrl, "Open"},
    {"p", ctrl, "Print"},
};

}  // namespace

// The reference points to a function-local static, so it stays valid until the program's statics
// are destroyed, and callers need no copy of the list. Table rows come first in their written
// order, then the function keys, then the digits.
const QList<WellKnownShortcut> &wellKnownShortcuts()
{
    // The lambda runs once, on the first call. C++ makes other threads that arrive meanwhile wait
    // for it to finish, and as the list is const afterwards, later calls only read it.
    static const QList<WellKnownShortcut> all = [] {
        QList<WellKnownShortcut> out;
        for (const Row &r : rows) {
            // The modifier number goes to HotkeyModifiers unchanged, so the four constants at the
            // top must keep the same bit values as that type. Keys are read as Latin-1 and must
            // stay ASCII, while titles are read as UTF-8 and may hold other characters.
            WellKnownShortcut s{QString::fromLatin1(r.key), HotkeyModifiers(r.modifiers), QString::fromUtf8(r.title), {}};
            // The window switcher exists to take Alt+Tab where the desktop lets it.
            if (s.key == u"tab" && r.modifiers == alt) s.takenOnPurposeBy = HotkeyAction::openWindowPeek;
            // The test before this compares the modifiers for equality rather than testing a bit:
            // Alt+Tab (2) is marked, but Alt+Shift+Tab (2 + 4 = 6) and Ctrl+Alt+Tab (1 + 2 = 3)
            // are stored without the mark.
            out << s;
        }
        // Numbered keys: workspaces, desktops, the virtual consoles, the
        // dock's and task manager's entries.
        for (int n = 1; n <= 12; ++n) {
            // Gives "f1" to "f12", the same lower-case form as the table's function keys. Those
            // rows use Alt, while this loop adds Ctrl+Alt, Ctrl and Super, so the two sets don't
            // overlap.
            const QString f = QStringLiteral("f%1").arg(n);
            out << WellKnownShortcut{f, HotkeyModifiers(ctrl | alt),
                                     QStringLiteral("Switch to virtual console %1 (Linux)").arg(n), {}};
            // All twelve keys share one wording, so the limit of 4 for KDE Plasma is stated in the
            // title itself, including on the entries for F5 to F12.
            out << WellKnownShortcut{f, HotkeyModifiers(ctrl),
                                     QStringLiteral("Switch to workspace %1 (Xfce; KDE Plasma up to 4)").arg(n), {}};
            // Super+F1 has two meanings and so needs its own title; F2 to F4 share the numbered
            // one. From F5 on neither branch applies and no Super entry is added, so the loop
            // yields three entries for each of F1 to F4 and two for each of F5 to F12, 28 in
            // total.
            if (n == 1)
                out << WellKnownShortcut{f, HotkeyModifiers(super), QStringLiteral("Help (GNOME) or go to desktop 1 (Openbox)"), {}};
            else if (n <= 4)
                out << WellKnownShortcut{f, HotkeyModifiers(super), QStringLiteral("Go to desktop %1 (Openbox)").arg(n), {}};
        }
        // Starts at 1, so Super+0 gets no entry. The key is the bare digit, "1" to "9", spelled
        // like the "8" in the table's magnifier row.
        for (int n = 1; n <= 9; ++n)
            out << WellKnownShortcut{QString::number(n), HotkeyModifiers(super),
                                     QStringLiteral("Open the dock's or task manager's entry %1 (GNOME, KDE Plasma)").arg(n), {}};
        return out;
    }();
    return all;
}

// Converts a key name to the spelling used in the list, so that the two can be compared as plain
// strings. Names without an alias here, including unknown and empty ones, come back merely
// lower-cased and are not reported as errors.
QString catalogueKeyName(const QString &key)
{
    // Lower-casing comes first because the comparisons below are case-sensitive: "Esc" becomes
    // "esc" and then "escape", whereas without this step it would match no alias.
    const QString k = key.toLower();
    // Matches exactly one space character. The name isn't trimmed, so surrounding blanks in a
    // longer name are kept and would stop it from matching.
    if (k == u" ") return QStringLiteral("space");
    if (k == u"enter") return QStringLiteral("return");
    if (k == u"esc") return QStringLiteral("escape");
    // Both "Backspace" and "Delete" end up as "delete", which stands for Backspace in the list. A
    // caller that means the other key has to pass "forwarddelete", which goes through unchanged.
    if (k == u"backspace") return QStringLiteral("delete");
    return k;
}
