#pragma once
#include "hotkeys/HotkeyModifiers.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

class QObject;

#include <cstdint>
#include <functional>
#include <optional>

// The running desktop's own enabled shortcuts and the link to its keyboard
// settings. An X11 desktop publishes no list of the shortcuts it reserves, so
// they are read where each desktop keeps them: GNOME-family desktops in their
// keybinding settings, KDE Plasma in kglobalshortcutsrc, Xfce in its
// keyboard-shortcuts channel, Openbox in rc.xml. Other desktops give none.
namespace SystemShortcutCatalog {

struct Shortcut {
    uint16_t keyCode = 0;
    HotkeyModifiers modifiers;
    // What the desktop does with it, with the desktop's name:
    // "Lock screen (GNOME)".
    QString title;
    bool operator==(const Shortcut &) const = default;
};

// One desktop binding with its key in the name form bindings store.
struct DesktopShortcut {
    QString key;
    HotkeyModifiers modifiers;
    QString title;
    bool operator==(const DesktopShortcut &) const = default;
};

enum class Desktop { unknown, gnome, kde, xfce, openbox };

// From $XDG_CURRENT_DESKTOP (a colon-separated list, first match wins).
Desktop desktopFromName(const QString &currentDesktop);

// Where a desktop's bindings are read from.
struct Sources {
    Desktop desktop = Desktop::unknown;
    QString configHome;      // $XDG_CONFIG_HOME
    QStringList configDirs;  // $XDG_CONFIG_DIRS, for Openbox's system-wide rc.xml
    // The configuration file the running window manager says it was
    // started with (Openbox publishes it), read before the usual places.
    QString windowManagerConfig;
    // The output of `gsettings list-recursively <schema>`, or none when the
    // schema or the command is missing.
    std::function<std::optional<QByteArray>(const QString &schema)> listSchema;

    // This session's: the desktop it names, its folders and the real command.
    static Sources current();
};

// The bindings the desktop has enabled, in its own order. Reads files and
// may run a command: call it off the GUI thread.
QList<DesktopShortcut> desktopShortcuts(const Sources &sources);

// Reads desktopShortcuts(Sources::current()) on a thread of its own and
// hands the list to `done` on `context`'s thread (not at all once `context`
// is gone).
void readDesktopShortcutsInBackground(QObject *context, std::function<void(const QList<DesktopShortcut> &)> done);

using KeyCodeLookup = std::function<std::optional<uint32_t>(const QString &keyName)>;
// The bindings with key codes, through `keyCode` (a key name's code on the
// current layout); bindings whose key has no code are left out.
QList<Shortcut> withKeyCodes(const QList<DesktopShortcut> &shortcuts, const KeyCodeLookup &keyCode);
// Both at once, on the calling thread.
QList<Shortcut> enabledShortcuts(const std::function<std::optional<uint32_t>(const QString &keyName)> &keyCode,
                                 const Sources &sources = Sources::current());

// The title of the first shortcut with this code and exactly these modifiers.
std::optional<QString> titleOf(const QList<Shortcut> &shortcuts, uint16_t keyCode, HotkeyModifiers modifiers);

// Accelerator texts as each desktop writes them: "<Super>l", "Meta+Shift+Print",
// "W-l". None when a part has no equivalent among the four modifiers.
std::optional<DesktopShortcut> parseGtkAccelerator(const QString &text);
std::optional<DesktopShortcut> parseKdeShortcut(const QString &text);
std::optional<DesktopShortcut> parseOpenboxKey(const QString &text);

// Kept as data; the desktop has no handler for it, so opening it reports
// that it isn't available.
const QUrl &keyboardSettingsURL();

}  // namespace SystemShortcutCatalog
