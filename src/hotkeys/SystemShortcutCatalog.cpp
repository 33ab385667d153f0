/*
 * Collects the shortcuts the running desktop has configured and finds the one on a given key and
 * modifiers. Sources::current works out the desktop and where its settings are; desktopShortcuts
 * then picks the matching reader. Each reader cuts its format into single bindings, and the
 * parsers for the three notations all end in shortcutOf. The result holds key names, which
 * withKeyCodes turns into key codes for titleOf to search. Settings that can't be read or parsed
 * are left out without an error.
 */
#include "hotkeys/SystemShortcutCatalog.h"
#include "shared/FileOps.h"
#include "platform/Platform.h"

#include <QDir>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QXmlStreamReader>

#include <memory>

namespace SystemShortcutCatalog {

namespace {

// Configuration files are outside input: regular files only, and no bigger
// than any real one.
constexpr qint64 kMaxConfigBytes = 2 * 1024 * 1024;

// Callers treat any failure, such as a missing file, as having no shortcuts there, or go on to the
// next candidate.
std::expected<QByteArray, FileError> readConfigFile(const QString &path)
{
    return fileops::readRegularFile(path, {.maxBytes = kMaxConfigBytes});
}

// A key as the desktops name it (an X keysym name, or KDE's own word) in the
// name form bindings store.
QString bindingKeyName(const QString &desktopName)
{
    // Two names trade places here: bindings call the Backspace key "delete" and the Delete key
    // "forwarddelete". The table's keys are in lower case because the lookup lower-cases the name
    // first.
    static const QHash<QString, QString> names{
        {QStringLiteral("backspace"), QStringLiteral("delete")},
        {QStringLiteral("delete"), QStringLiteral("forwarddelete")},
        {QStringLiteral("del"), QStringLiteral("forwarddelete")},
        {QStringLiteral("esc"), QStringLiteral("escape")},
        {QStringLiteral("enter"), QStringLiteral("return")},
        {QStringLiteral("kp_enter"), QStringLiteral("return")},
        {QStringLiteral("grave"), QStringLiteral("`")},
        {QStringLiteral("minus"), QStringLiteral("-")},
        {QStringLiteral("equal"), QStringLiteral("=")},
        {QStringLiteral("comma"), QStringLiteral(",")},
        {QStringLiteral("period"), QStringLiteral(".")},
        {QStringLiteral("slash"), QStringLiteral("/")},
        {QStringLiteral("backslash"), QStringLiteral("\\")},
        {QStringLiteral("semicolon"), QStringLiteral(";")},
        {QStringLiteral("apostrophe"), QStringLiteral("'")},
        {QStringLiteral("bracketleft"), QStringLiteral("[")},
        {QStringLiteral("bracketright"), QStringLiteral("]")},
    };
    const QString lower = desktopName.toLower();
    // A name without an entry passes through in lower case: "Left" gives "left", "F4" gives "f4".
    return names.value(lower, lower);
}

// Modifier words of the three notations; anything else (Hyper, Mod3 …) has
// no equivalent, and a binding that needs it is left out.
std::optional<int> modifierBit(const QString &word)
{
    static const QHash<QString, int> bits{
        {QStringLiteral("control"), HotkeyModifiers::controlBit}, {QStringLiteral("ctrl"), HotkeyModifiers::controlBit},
        {QStringLiteral("primary"), HotkeyModifiers::controlBit}, {QStringLiteral("alt"), HotkeyModifiers::optionBit},
        {QStringLiteral("mod1"), HotkeyModifiers::optionBit},     {QStringLiteral("shift"), HotkeyModifiers::shiftBit},
        {QStringLiteral("super"), HotkeyModifiers::commandBit},   {QStringLiteral("mod4"), HotkeyModifiers::commandBit},
        {QStringLiteral("meta"), HotkeyModifiers::commandBit},
    };
    const auto it = bits.constFind(word.toLower());
    if (it == bits.constEnd()) return std::nullopt;
    return *it;
}

// The last step of all three parsers. Modifier bits are joined by OR, so naming one twice changes
// nothing: "Super" and "Shift" with "Left" give 8 | 4 = 12 and "left". One unknown modifier drops
// the whole shortcut, because without it the result would describe a different combination. The
// title stays empty for the caller to fill in.
std::optional<DesktopShortcut> shortcutOf(const QStringList &modifiers, const QString &key)
{
    if (key.isEmpty()) return std::nullopt;
    int raw = 0;
    for (const QString &m : modifiers) {
        const auto bit = modifierBit(m);
        if (!bit) return std::nullopt;
        raw |= *bit;
    }
    return DesktopShortcut{bindingKeyName(key), HotkeyModifiers(raw), QString()};
}

// ---------------------------------------------------------------- GNOME

const QString kGnome = QStringLiteral("GNOME");

// The settings' key names read as the desktop's own menus word them.
QString gnomeActionName(const QString &key)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("screensaver"), QStringLiteral("Lock screen")},
        {QStringLiteral("panel-run-dialog"), QStringLiteral("Run a command")},
        {QStringLiteral("close"), QStringLiteral("Close window")},
        {QStringLiteral("terminal"), QStringLiteral("Launch terminal")},
        {QStringLiteral("toggle-tiled-left"), QStringLiteral("Tile window to the left")},
        {QStringLiteral("toggle-tiled-right"), QStringLiteral("Tile window to the right")},
        {QStringLiteral("maximize"), QStringLiteral("Maximize window")},
        {QStringLiteral("unmaximize"), QStringLiteral("Restore window")},
        {QStringLiteral("minimize"), QStringLiteral("Hide window")},
        {QStringLiteral("show-desktop"), QStringLiteral("Show the desktop")},
        {QStringLiteral("switch-input-source"), QStringLiteral("Switch keyboard layout")},
        {QStringLiteral("show-screenshot-ui"), QStringLiteral("Take a screenshot")},
        {QStringLiteral("screenshot"), QStringLiteral("Take a screenshot")},
        {QStringLiteral("window-screenshot"), QStringLiteral("Screenshot of a window")},
        {QStringLiteral("screenshot-window"), QStringLiteral("Screenshot of a window")},
        {QStringLiteral("toggle-overview"), QStringLiteral("Activities overview")},
        {QStringLiteral("toggle-application-view"), QStringLiteral("Show applications")},
        {QStringLiteral("toggle-message-tray"), QStringLiteral("Notification list")},
        {QStringLiteral("logout"), QStringLiteral("Log out")},
        {QStringLiteral("home"), QStringLiteral("Home folder")},
        {QStringLiteral("www"), QStringLiteral("Web browser")},
    };
    if (auto it = names.constFind(key); it != names.constEnd()) return *it;
    // Keys without an entry are made readable from their own name: "switch-to-workspace-1" gives
    // "Switch to workspace 1".
    QString words = key;
    words.replace(QLatin1Char('-'), QLatin1Char(' '));
    if (!words.isEmpty()) words[0] = words[0].toUpper();
    return words;
}

// Lines of `gsettings list-recursively`: "<schema> <key> <value>", the value
// a list of strings ("['<Super>l']", "@as []") or one string.
QList<DesktopShortcut> gnomeShortcuts(const QByteArray &listing)
{
    // Captures what stands between single quotes. A backslash takes the following character with
    // it, so an escaped quote doesn't end the string. An empty list, "@as []", has no quotes and
    // yields nothing.
    static const QRegularExpression quoted(QStringLiteral("'((?:[^'\\\\]|\\\\.)*)'"));
    QList<DesktopShortcut> out;
    for (const QByteArray &rawLine : listing.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() < 3) continue;
        const QString key = parts[1];
        // Takes everything from the third word on, since a list such as "['<Super>l', '<Alt>F2']"
        // contains spaces itself.
        const QString value = line.section(QLatin1Char(' '), 2);
        for (auto it = quoted.globalMatch(value); it.hasNext();) {
            // One setting can hold several accelerators, and each becomes a shortcut with the same
            // title. A string without modifier groups still parses, as a bare key name;
            // withKeyCodes drops it if the lookup finds no key for it.
            if (auto shortcut = parseGtkAccelerator(it.next().captured(1))) {
                shortcut->title = gnomeActionName(key) + QStringLiteral(" (") + kGnome + QLatin1Char(')');
                out << *shortcut;
            }
        }
    }
    return out;
}

// ---------------------------------------------------------------- KDE Plasma

// Entries "Name=active,default,friendly name", the active shortcuts
// separated by tabs ("\t" in the file), "none" for none.
QList<DesktopShortcut> kdeShortcuts(const QByteArray &file)
{
    QList<DesktopShortcut> out;
    for (const QByteArray &rawLine : file.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('[')) || line.startsWith(QLatin1Char('#'))) continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Entries starting with "_k_" carry the display name of a group, not a shortcut.
        if (eq <= 0 || line.startsWith(QLatin1String("_k_"))) continue;
        const QString name = line.left(eq);
        const QString value = line.mid(eq + 1);
        // Cuts at the first two commas only, so a friendly name may contain commas. "Window
        // Close=Alt+F4,Alt+F4,Close Window" gives the active part "Alt+F4" and the friendly name
        // "Close Window". A value without a comma is taken whole as the active part.
        const qsizetype first = value.indexOf(QLatin1Char(','));
        const qsizetype second = first < 0 ? -1 : value.indexOf(QLatin1Char(','), first + 1);
        const QString active = first < 0 ? value : value.left(first);
        QString friendly = second < 0 ? QString() : value.mid(second + 1).trimmed();
        // Without a friendly name the entry's own name becomes the title.
        if (friendly.isEmpty()) friendly = name;
        // The separator searched for is two characters, a backslash and a "t", as the file spells
        // it, not a tab character.
        for (const QString &text : active.split(QStringLiteral("\\t"), Qt::SkipEmptyParts)) {
            // Without this check "none" would be parsed as a key of that name.
            if (text.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0) continue;
            if (auto shortcut = parseKdeShortcut(text)) {
                shortcut->title = friendly + QStringLiteral(" (KDE Plasma)");
                out << *shortcut;
            }
        }
    }
    return out;
}

// ---------------------------------------------------------------- Xfce

QString xfceActionName(const QString &value)
{
    QString words = value;
    // "close_window_key" becomes "Close window"; the 4 is the length of "_key".
    if (words.endsWith(QLatin1String("_key"))) words.chop(4);
    words.replace(QLatin1Char('_'), QLatin1Char(' '));
    if (!words.isEmpty()) words[0] = words[0].toUpper();
    return words;
}

// The xfconf channel: properties "commands" and "xfwm4", each with a
// "default" and a "custom" set; the custom set is the one in force once
// the user has changed anything, and the default set only until then.
QList<DesktopShortcut> xfceShortcuts(const QByteArray &file)
{
    QHash<QString, QList<DesktopShortcut>> sets;  // "commands/custom" → bindings
    // The names of the property elements now open, outermost first.
    QStringList path;
    QXmlStreamReader xml(file);
    // atEnd is also true after an XML error, so a damaged file ends the loop and the bindings read
    // before the damage are kept.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("property")) {
            const QString name = xml.attributes().value(QStringLiteral("name")).toString();
            const QString value = xml.attributes().value(QStringLiteral("value")).toString();
            const QString type = xml.attributes().value(QStringLiteral("type")).toString();
            // The path holds only the parents at this point. A binding sits inside two of them, so
            // with "commands" and "custom" open it is filed under "commands/custom". The element's
            // name is the accelerator and its value is what the accelerator does.
            if (path.size() == 2 && type == QLatin1String("string") && !value.isEmpty()) {
                if (auto shortcut = parseGtkAccelerator(name)) {
                    shortcut->title = xfceActionName(value) + QStringLiteral(" (Xfce)");
                    sets[path.join(QLatin1Char('/'))] << *shortcut;
                }
            }
            // Pushed for each property, whether or not it was a binding, because each end element
            // removes one name again.
            path << name;
        } else if (xml.isEndElement() && xml.name() == QLatin1String("property")) {
            if (!path.isEmpty()) path.removeLast();
        }
    }
    QList<DesktopShortcut> out;
    for (const QString &group : {QStringLiteral("commands"), QStringLiteral("xfwm4")}) {
        const QString custom = group + QStringLiteral("/custom");
        // The two groups choose separately, so a custom set for commands leaves the xfwm4 defaults
        // in force. A custom set exists here once at least one of its bindings has been parsed;
        // otherwise the default set is taken.
        out << (sets.contains(custom) ? sets.value(custom) : sets.value(group + QStringLiteral("/default")));
    }
    return out;
}

// ---------------------------------------------------------------- Openbox

// <keyboard><keybind key="W-l"><action name="Execute">…</action></keybind>;
// of a key chain ("C-a b") only the first chord is held by the manager.
QList<DesktopShortcut> openboxShortcuts(const QByteArray &file)
{
    QList<DesktopShortcut> out;
    QXmlStreamReader xml(file);
    // Both hold the depth at which their element was opened, or 0 while outside it. The root
    // element has depth 1, so 0 can't be mistaken for a real level.
    int keyboardDepth = 0;
    int bindDepth = 0;
    int depth = 0;
    std::optional<DesktopShortcut> pending;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            // Key bindings count only inside the keyboard element; the same element name elsewhere
            // in the file is ignored.
            if (xml.name() == QLatin1String("keyboard") && !keyboardDepth) keyboardDepth = depth;
            else if (keyboardDepth && xml.name() == QLatin1String("keybind") && !bindDepth) {
                // Set even if the key can't be parsed, so the reader still knows where this
                // binding ends and doesn't take an inner keybind for a new one.
                bindDepth = depth;
                const QString chain = xml.attributes().value(QStringLiteral("key")).toString().trimmed();
                // Of "C-a b" only "C-a" is passed on.
                pending = parseOpenboxKey(chain.section(QLatin1Char(' '), 0, 0));
            } else if (bindDepth && pending && pending->title.isEmpty() && xml.name() == QLatin1String("action")) {
                // The first action with a name gives the title; the check for an empty title keeps
                // later actions from replacing it.
                pending->title = xml.attributes().value(QStringLiteral("name")).toString();
            }
        } else if (xml.isEndElement()) {
            // Compared before depth is lowered, since the start element raised it before storing
            // it. With keyboard at 2 and keybind at 3, the end of an action at 4 passes by and the
            // end at 3 completes the binding.
            if (depth == bindDepth) {
                if (pending) {
                    if (pending->title.isEmpty()) pending->title = QStringLiteral("Key binding");
                    // Added only when the binding closes, because a suffix put on earlier would
                    // make the title look filled in.
                    pending->title += QStringLiteral(" (Openbox)");
                    out << *pending;
                }
                pending.reset();
                bindDepth = 0;
            }
            if (depth == keyboardDepth) keyboardDepth = 0;
            --depth;
        }
    }
    return out;
}

// One string as gsettings prints it: in single quotes, or in double quotes
// when it holds a single quote ("Bob's notes"), with backslash escapes.
std::optional<QString> printedString(const QString &value)
{
    // Anchored at both ends, so a list such as "['a']" is not accepted as a single string.
    static const QRegularExpression form(QStringLiteral("^(?:'((?:[^'\\\\]|\\\\.)*)'|\"((?:[^\"\\\\]|\\\\.)*)\")$"));
    static const QRegularExpression escape(QStringLiteral("\\\\(.)"));
    const auto match = form.match(value.trimmed());
    if (!match.hasMatch()) return std::nullopt;
    // Just one of the two groups takes part in a match; a null first group means the double-quoted
    // form was found.
    QString text = match.captured(1).isNull() ? match.captured(2) : match.captured(1);
    // Drops each escaping backslash and keeps the character after it, so an escaped quote becomes
    // a plain one.
    return text.replace(escape, QStringLiteral("\\1"));
}

// The user's own shortcuts ("Custom Shortcuts" in GNOME's keyboard
// settings): media-keys lists their settings paths, and each path holds a
// relocatable record with the shortcut's name and binding.
QList<DesktopShortcut> gnomeCustomShortcuts(const QByteArray &mediaKeysListing,
                                            const std::function<std::optional<QByteArray>(const QString &)> &listSchema)
{
    static const QRegularExpression quoted(QStringLiteral("'([^']*)'"));
    // GSettings paths begin and end with a slash. Strings of any other shape are skipped before
    // they become part of a gsettings argument.
    static const QRegularExpression settingsPath(QStringLiteral("^/[A-Za-z0-9_/-]+/$"));
    QList<DesktopShortcut> out;
    for (const QByteArray &rawLine : mediaKeysListing.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        // The second word is the setting's key; the rest of the media-keys listing is handled by
        // gnomeShortcuts.
        if (line.section(QLatin1Char(' '), 1, 1) != QLatin1String("custom-keybindings")) continue;
        for (auto it = quoted.globalMatch(line.section(QLatin1Char(' '), 2)); it.hasNext();) {
            const QString path = it.next().captured(1);
            if (!settingsPath.match(path).hasMatch()) continue;
            // A relocatable schema has no fixed path, so gsettings needs it written as
            // "schema:path".
            const auto record =
                listSchema(QStringLiteral("org.gnome.settings-daemon.plugins.media-keys.custom-keybinding:") + path);
            // One unreadable record is passed over and the user's other shortcuts are still read.
            if (!record) continue;
            QString name, binding;
            for (const QByteArray &raw : record->split('\n')) {
                const QString entry = QString::fromUtf8(raw).trimmed();
                const QString key = entry.section(QLatin1Char(' '), 1, 1);
                const auto value = printedString(entry.section(QLatin1Char(' '), 2));
                if (!value) continue;
                if (key == QLatin1String("name")) name = *value;
                if (key == QLatin1String("binding")) binding = *value;
            }
            // A record with no binding leaves the text empty, which doesn't parse, so a shortcut
            // without keys is omitted. Name "Notes" with binding "<Super>n" gives the key "n",
            // modifiers 8 and the title "Notes (GNOME)".
            if (auto shortcut = parseGtkAccelerator(binding)) {
                shortcut->title = (name.isEmpty() ? QStringLiteral("Custom shortcut") : name) + QStringLiteral(" (") +
                                  kGnome + QLatin1Char(')');
                out << *shortcut;
            }
        }
    }
    return out;
}

// Blocks the calling thread while gsettings runs, for about 2.5 seconds at worst per schema. A
// missing program, a timeout, a crash and a non-zero exit code all give nothing.
std::optional<QByteArray> runGsettings(const QString &schema)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (program.isEmpty()) return std::nullopt;
    QProcess process;
    process.setProgram(program);
    process.setArguments({QStringLiteral("list-recursively"), schema});
    // With the null device as its input the program can't sit waiting for something to read.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    // Also false when the program failed to start; killing it then does nothing.
    if (!process.waitForFinished(2000)) {
        process.kill();
        // Gives the killed process time to end before the QProcess object is destroyed.
        process.waitForFinished(500);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return std::nullopt;
    // A listing beyond the limit is cut off there and its beginning is still used.
    return process.readAllStandardOutput().left(kMaxConfigBytes);
}

}  // namespace

// The value is a list separated by colons, and the first recognised name decides: in
// "ubuntu:GNOME" the first entry is skipped and the second gives gnome. Upper-casing makes the
// comparison independent of case.
Desktop desktopFromName(const QString &currentDesktop)
{
    for (const QString &name : currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString n = name.trimmed().toUpper();
        if (n == QLatin1String("GNOME") || n == QLatin1String("UNITY") || n == QLatin1String("BUDGIE") ||
            n == QLatin1String("GNOME-FLASHBACK") || n == QLatin1String("GNOME-CLASSIC"))
            return Desktop::gnome;
        if (n == QLatin1String("KDE")) return Desktop::kde;
        if (n == QLatin1String("XFCE")) return Desktop::xfce;
        if (n == QLatin1String("OPENBOX")) return Desktop::openbox;
    }
    return Desktop::unknown;
}

Sources Sources::current()
{
    Sources s;
    s.desktop = desktopFromName(qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
    s.configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    // An unset or empty variable means /etc/xdg, the default in the XDG base directory
    // specification.
    s.configDirs = dirs.isEmpty() ? QStringList{QStringLiteral("/etc/xdg")} : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    s.listSchema = runGsettings;
    // Only the Openbox reader uses this path, so it is looked up for that desktop alone. If there
    // is none it stays empty and desktopShortcuts begins with the user's rc.xml.
    if (s.desktop == Desktop::openbox) s.windowManagerConfig = platform::windowManagerConfigFile().value_or(QString());
    return s;
}

// Reads settings anew on each call and, for GNOME, waits for listSchema once per schema and once
// more per custom shortcut. An empty list can mean an unknown desktop, unreadable settings or no
// shortcuts at all.
QList<DesktopShortcut> desktopShortcuts(const Sources &sources)
{
    switch (sources.desktop) {
    case Desktop::gnome: {
        QList<DesktopShortcut> out;
        if (!sources.listSchema) return out;
        for (const QString &schema : {QStringLiteral("org.gnome.desktop.wm.keybindings"),
                                     QStringLiteral("org.gnome.mutter.keybindings"),
                                     QStringLiteral("org.gnome.settings-daemon.plugins.media-keys"),
                                     QStringLiteral("org.gnome.shell.keybindings")})
            if (auto listing = sources.listSchema(schema)) {
                // A schema that can't be listed is skipped and the others still contribute.
                out << gnomeShortcuts(*listing);
                // The media-keys listing serves twice: its own accelerators are taken above, and
                // here the paths it names are followed to the user's shortcuts.
                if (schema.endsWith(QLatin1String("media-keys"))) out << gnomeCustomShortcuts(*listing, sources.listSchema);
            }
        return out;
    }
    case Desktop::kde:
        if (auto file = readConfigFile(sources.configHome + QStringLiteral("/kglobalshortcutsrc"))) return kdeShortcuts(*file);
        return {};
    case Desktop::xfce:
        if (auto file = readConfigFile(sources.configHome +
                                       QStringLiteral("/xfce4/xfconf/xfce-perchannel-xml/xfce4-keyboard-shortcuts.xml")))
            return xfceShortcuts(*file);
        return {};
    case Desktop::openbox: {
        // The file the running manager was started with, else the user's
        // rc.xml, else the system-wide one the manager falls back to.
        QStringList candidates;
        if (!sources.windowManagerConfig.isEmpty()) candidates << sources.windowManagerConfig;
        candidates << sources.configHome + QStringLiteral("/openbox/rc.xml");
        for (const QString &dir : sources.configDirs) candidates << dir + QStringLiteral("/openbox/rc.xml");
        // The first readable file decides alone, even if it defines no bindings; files are not
        // merged.
        for (const QString &path : candidates)
            if (auto file = readConfigFile(path)) return openboxShortcuts(*file);
        return {};
    }
    case Desktop::unknown: return {};
    }
    return {};
}

// Keeps the slow reading off the calling thread. done runs in the thread context belongs to, which
// therefore needs a running event loop. If context is destroyed first, done is not called; a null
// context starts nothing.
void readDesktopShortcutsInBackground(QObject *context, std::function<void(const QList<DesktopShortcut> &)> done)
{
    if (!context) return;
    // Shared by the worker and the delivery, so the list outlives whichever finishes first. The
    // worker writes it before finished is emitted and done reads it afterwards, so no lock is
    // needed.
    auto result = std::make_shared<QList<DesktopShortcut>>();
    QThread *thread = QThread::create([result] { *result = desktopShortcuts(Sources::current()); });
    // The delivery belongs to the context; the thread deletes itself.
    QObject::connect(thread, &QThread::finished, context, [result, done = std::move(done)] { done(*result); });
    // Connected separately from the delivery, so the thread object is deleted even when context is
    // already gone.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // Started last, once both connections exist, so finished can't be missed.
    thread->start();
}

// Does the reading and the key lookup in one blocking call on the caller's thread. The background
// reader stops at key names, which leaves withKeyCodes to be called where the keyboard lookup is
// allowed to run.
QList<Shortcut> enabledShortcuts(const std::function<std::optional<uint32_t>(const QString &keyName)> &keyCode,
                                 const Sources &sources)
{
    return withKeyCodes(desktopShortcuts(sources), keyCode);
}

QList<Shortcut> withKeyCodes(const QList<DesktopShortcut> &shortcuts, const KeyCodeLookup &keyCode)
{
    QList<Shortcut> out;
    for (const DesktopShortcut &s : shortcuts) {
        // An empty lookup function gives no code for any shortcut, so the result is an empty list.
        const auto code = keyCode ? keyCode(s.key) : std::nullopt;
        // Names without a key in the current layout are left out. Codes above 0xFFFF are too,
        // because the conversion to 16 bits would turn them into another key: 0x10026 would become
        // 0x26.
        if (!code || *code > 0xFFFF) continue;
        out << Shortcut{uint16_t(*code), s.modifiers, s.title};
    }
    return out;
}

// Key code and modifier set must both be equal, so a shortcut with Ctrl+Alt doesn't answer for
// Ctrl alone. When several fit, the earliest in the list gives the title.
std::optional<QString> titleOf(const QList<Shortcut> &shortcuts, uint16_t keyCode, HotkeyModifiers modifiers)
{
    for (const Shortcut &s : shortcuts)
        if (s.keyCode == keyCode && s.modifiers == modifiers) return s.title;
    return std::nullopt;
}

std::optional<DesktopShortcut> parseGtkAccelerator(const QString &text)
{
    // Any number of modifiers in angle brackets, then a key that is required: neither an empty
    // text nor "<Super>" by itself matches.
    static const QRegularExpression form(QStringLiteral("^((?:<[A-Za-z0-9_]+>)*)([^<>]+)$"));
    const auto match = form.match(text.trimmed());
    if (!match.hasMatch()) return std::nullopt;
    // Splitting at ">" leaves "<Primary" and "<Alt" from "<Primary><Alt>Delete", and the loop
    // removes the "<". The modifiers come to 1 | 2 = 3 and the key is stored as "forwarddelete".
    QStringList modifiers = match.captured(1).split(QLatin1Char('>'), Qt::SkipEmptyParts);
    for (QString &m : modifiers) m.remove(QLatin1Char('<'));
    return shortcutOf(modifiers, match.captured(2).trimmed());
}

std::optional<DesktopShortcut> parseKdeShortcut(const QString &text)
{
    QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    // "Meta++" binds the plus key itself.
    QString key;
    if (t.endsWith(QLatin1String("++")) || t == QLatin1String("+")) {
        key = QStringLiteral("+");
        // "Meta++" loses both plus signs and leaves "Meta"; a lone "+" loses its one character and
        // leaves no modifiers.
        t.chop(t == QLatin1String("+") ? 1 : 2);
    } else {
        // The key is whatever follows the last plus sign: "Ctrl+Alt+T" gives "T", and cutting off
        // the key and the plus before it leaves "Ctrl+Alt".
        key = t.section(QLatin1Char('+'), -1);
        t.chop(key.size());
        if (t.endsWith(QLatin1Char('+'))) t.chop(1);
    }
    return shortcutOf(t.split(QLatin1Char('+'), Qt::SkipEmptyParts), key);
}

std::optional<DesktopShortcut> parseOpenboxKey(const QString &text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('-'));
    // The text ends in "-" or is empty, so there is no key name. The minus key is written as a
    // word, and bindingKeyName turns "minus" into "-".
    if (parts.isEmpty() || parts.last().isEmpty()) return std::nullopt;
    // Case matters in this notation, so "S" is Shift while "s" in a modifier's place is unknown.
    // The values are words that modifierBit understands.
    static const QHash<QString, QString> words{
        {QStringLiteral("S"), QStringLiteral("shift")}, {QStringLiteral("C"), QStringLiteral("control")},
        {QStringLiteral("A"), QStringLiteral("alt")},   {QStringLiteral("M"), QStringLiteral("mod1")},
        {QStringLiteral("W"), QStringLiteral("super")}, {QStringLiteral("Mod1"), QStringLiteral("mod1")},
        {QStringLiteral("Mod4"), QStringLiteral("mod4")},
    };
    QStringList modifiers;
    // Stops before the last part, which is the key. "W-S-Left" gives super and shift, 8 | 4 = 12,
    // with the key "left". An unknown modifier letter drops the binding.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const auto it = words.constFind(parts[i]);
        if (it == words.constEnd()) return std::nullopt;
        modifiers << *it;
    }
    return shortcutOf(modifiers, parts.last());
}

const QUrl &keyboardSettingsURL()
{
    static const QUrl url(QStringLiteral("x-apple.systempreferences:com.apple.Keyboard-Settings.extension"));
    return url;
}

}  // namespace SystemShortcutCatalog
