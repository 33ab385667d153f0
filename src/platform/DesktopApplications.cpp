/*
 * Finds installed applications in .desktop files, ranks them for a MIME type or file, and starts
 * them. Both .desktop and mimeapps.list files go through readGroups, which undoes the general
 * escapes; splitList and expandExec then handle the escapes of lists and of Exec lines. Lookups by
 * type scan the folders and lists again on each call, while the window class lookup without a list
 * keeps its first scan. To launch, the Exec line is expanded into an argument list, whose first
 * item is resolved to a program and started detached.
 */
#include "platform/DesktopApplications.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrl>
#include <map>
#include <set>

namespace desktopapps {

namespace {

// Group contents of an ini-like XDG file, values unescaped.
using Group = std::map<QString, QString>;

// Works left to right, so each backslash pair is consumed once: "a\sb" becomes "a b", while "\;"
// stays as it is. A lone backslash at the end is kept.
QString unescapeValue(const QString &raw)
{
    QString out;
    out.reserve(raw.size());
    for (int i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (c != u'\\' || i + 1 >= raw.size()) { out += c; continue; }
        const QChar n = raw[++i];
        if (n == u's') out += u' ';
        else if (n == u'n') out += u'\n';
        else if (n == u't') out += u'\t';
        else if (n == u'r') out += u'\r';
        else if (n == u'\\') out += u'\\';
        else { out += u'\\'; out += n; }  // kept for the list splitter (\;) and the Exec rules
    }
    return out;
}

// A file that can't be opened gives an empty map, so callers may pass paths that don't exist.
std::map<QString, Group> readGroups(const QString &path)
{
    std::map<QString, Group> groups;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return groups;
    QTextStream in(&f);
    QString current;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) { current = line.mid(1, line.size() - 2); continue; }
        // Split at the first equals sign, so "Exec=viewer --mode=full" keeps "viewer --mode=full"
        // as its value. Lines without a key, or ahead of the first group, are skipped.
        const int eq = line.indexOf(u'=');
        if (eq <= 0 || current.isEmpty()) continue;
        const QString key = line.left(eq).trimmed();
        auto &group = groups[current];
        // The first of duplicate keys wins. Trimming comes before unescaping, so a leading space
        // written as "\s" survives.
        if (!group.count(key)) group[key] = unescapeValue(line.mid(eq + 1).trimmed());
    }
    return groups;
}

// "a/b;c\;d;" gives "a/b" and "c;d". Blank items are dropped, and so the usual closing semicolon
// adds nothing.
QStringList splitList(const QString &value)
{
    QStringList out;
    QString item;
    for (int i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size() && value[i + 1] == u';') { item += u';'; ++i; continue; }
        if (value[i] == u';') {
            if (!item.trimmed().isEmpty()) out << item.trimmed();
            item.clear();
            continue;
        }
        item += value[i];
    }
    // The last item needs no semicolon after it.
    if (!item.trimmed().isEmpty()) out << item.trimmed();
    return out;
}

// For de_DE this tries Name[de_DE], Name[de], then Name. An empty translation counts as absent and
// falls through to the next.
QString localized(const Group &g, const QString &key)
{
    const QString locale = QLocale().name();  // e.g. de_DE
    const QString lang = locale.section(u'_', 0, 0);
    for (const QString &k : {key + u'[' + locale + u']', key + u'[' + lang + u']', key}) {
        auto it = g.find(k);
        if (it != g.end() && !it->second.isEmpty()) return it->second;
    }
    return {};
}

// The XDG data and config folders, most important first (QStandardPaths
// follows XDG_DATA_HOME/XDG_DATA_DIRS and XDG_CONFIG_HOME/XDG_CONFIG_DIRS).
QStringList dataDirs() { return QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation); }
QStringList configDirs() { return QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation); }

// mimeapps.list files, most important first.
QStringList mimeappsLists()
{
    // "ubuntu:GNOME" puts ubuntu-mimeapps.list and gnome-mimeapps.list, in that order, ahead of
    // each folder's plain mimeapps.list.
    QStringList desktops;
    for (const QString &d : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts))
        desktops << d.toLower();
    QStringList out;
    auto addIn = [&](const QString &dir) {
        for (const QString &d : desktops) out << dir + u'/' + d + QStringLiteral("-mimeapps.list");
        out << dir + QStringLiteral("/mimeapps.list");
    };
    // All config folders come before the data folders. applicationsForMimeType relies on this
    // order to rank its choices.
    for (const QString &d : configDirs()) addIn(d);
    for (const QString &d : dataDirs()) addIn(d + QStringLiteral("/applications"));
    return out;
}

// Every installed application by desktop file id; the first folder wins.
std::map<QString, DesktopApplication> installedApplications()
{
    std::map<QString, DesktopApplication> apps;
    std::set<QString> seen;
    for (const QString &dir : dataDirs()) {
        const QString root = dir + QStringLiteral("/applications");
        QDirIterator it(root, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QString id = QDir(root).relativeFilePath(path);
            // Subfolders become part of the id: applications/kde/viewer.desktop is
            // "kde-viewer.desktop", the form mimeapps.list uses.
            id.replace(u'/', u'-');
            // The id is recorded before the file is read, so an entry that readDesktopFile
            // rejects, such as one with Hidden=true, still masks the same id in later folders.
            if (!seen.insert(id).second) continue;  // shadowed by a folder earlier in the list
            if (auto app = readDesktopFile(path, id)) apps[id] = *app;
        }
    }
    return apps;
}

}  // namespace

std::optional<DesktopApplication> readDesktopFile(const QString &path, const QString &id)
{
    const auto groups = readGroups(path);
    auto it = groups.find(QStringLiteral("Desktop Entry"));
    if (it == groups.end()) return std::nullopt;
    const Group &g = it->second;
    auto value = [&](const char *key) {
        auto v = g.find(QString::fromLatin1(key));
        return v == g.end() ? QString() : v->second;
    };
    if (value("Type") != QStringLiteral("Application")) return std::nullopt;
    if (value("Hidden") == QStringLiteral("true")) return std::nullopt;
    // An entry whose TryExec program is absent counts as not installed. An absolute path is tested
    // directly, a bare name is looked up on PATH.
    if (const QString tryExec = value("TryExec"); !tryExec.isEmpty()) {
        const bool found = QFileInfo(tryExec).isAbsolute() ? QFileInfo(tryExec).isExecutable()
                                                           : !QStandardPaths::findExecutable(tryExec).isEmpty();
        if (!found) return std::nullopt;
    }
    DesktopApplication app;
    // Without an id the bare file name is used, which has no subfolder prefix.
    app.id = id.isEmpty() ? QFileInfo(path).fileName() : id;
    app.path = QFileInfo(path).absoluteFilePath();
    app.name = localized(g, QStringLiteral("Name"));
    if (app.name.isEmpty()) return std::nullopt;
    app.exec = value("Exec");
    app.icon = value("Icon");
    app.workingDirectory = value("Path");
    app.mimeTypes = splitList(value("MimeType"));
    // Only recorded: such an entry is still returned, and the lookups here don't filter on it.
    app.noDisplay = value("NoDisplay") == QStringLiteral("true");
    app.startupWMClass = value("StartupWMClass");
    return app;
}

std::optional<QString> nameForWindowClass(const QString &windowClass, const std::vector<DesktopApplication> &apps)
{
    // Without this check an empty class would equal the empty startupWMClass of entries that don't
    // set one.
    if (windowClass.isEmpty()) return std::nullopt;
    for (const DesktopApplication &app : apps)
        if (app.startupWMClass.compare(windowClass, Qt::CaseInsensitive) == 0) return app.name;
    // A second pass, so that a StartupWMClass match anywhere in the list beats an id match earlier
    // in it.
    for (const DesktopApplication &app : apps) {
        QString id = app.id;
        // "org.example.Viewer.desktop" loses its 8-character suffix, then matches
        // "org.example.viewer" as a whole or "viewer" by its last part.
        if (id.endsWith(QLatin1String(".desktop"))) id.chop(8);
        if (id.compare(windowClass, Qt::CaseInsensitive) == 0 ||
            id.section(QLatin1Char('.'), -1).compare(windowClass, Qt::CaseInsensitive) == 0)
            return app.name;
    }
    return std::nullopt;
}

std::optional<QString> nameForWindowClass(const QString &windowClass)
{
    // Filled on the first call, so applications installed later aren't seen until the process
    // restarts. The entries are in id order, which decides between several matches.
    static const std::vector<DesktopApplication> apps = [] {
        std::vector<DesktopApplication> list;
        for (auto &[id, app] : installedApplications()) list.push_back(app);
        return list;
    }();
    return nameForWindowClass(windowClass, apps);
}

std::vector<DesktopApplication> applicationsForMimeType(const QString &mimeType)
{
    const auto installed = installedApplications();
    QMimeDatabase db;
    // Lists and entries may use an alias or the canonical name of the type, so all the names are
    // searched, the requested one first.
    QStringList types{mimeType};
    const QMimeType mt = db.mimeTypeForName(mimeType);
    if (mt.isValid()) {
        if (mt.name() != mimeType) types << mt.name();
        types << mt.aliases();
    }

    std::vector<QString> order;
    std::set<QString> removed, added;
    // The first push fixes an application's rank; later ones are ignored. Ids that aren't
    // installed or were removed never enter the order.
    auto push = [&](const QString &id) {
        if (installed.count(id) && !removed.count(id) && !added.count(id)) {
            order.push_back(id);
            added.insert(id);
        }
    };
    const QStringList lists = mimeappsLists();
    std::vector<std::map<QString, Group>> parsed;
    for (const QString &l : lists) parsed.push_back(readGroups(l));
    // Removals from all lists are gathered before the first push, since push checks them and
    // nothing is taken out of the order afterwards.
    for (const auto &groups : parsed) {
        auto r = groups.find(QStringLiteral("Removed Associations"));
        if (r == groups.end()) continue;
        for (const QString &t : types)
            if (auto e = r->second.find(t); e != r->second.end())
                for (const QString &id : splitList(e->second)) removed.insert(id);
    }
    // The section is the outer loop, so a default from the least important list still ranks above
    // an added association from the most important one.
    for (const char *section : {"Default Applications", "Added Associations"}) {
        for (const auto &groups : parsed) {
            auto g = groups.find(QString::fromLatin1(section));
            if (g == groups.end()) continue;
            for (const QString &t : types)
                if (auto e = g->second.find(t); e != g->second.end())
                    for (const QString &id : splitList(e->second)) push(id);
        }
    }
    // Everything else that declares the type, in a stable order.
    for (const auto &[id, app] : installed)
        for (const QString &t : types)
            if (app.mimeTypes.contains(t)) { push(id); break; }

    std::vector<DesktopApplication> out;
    // push admits installed ids only, so at() finds each of them.
    for (const QString &id : order) out.push_back(installed.at(id));
    return out;
}

std::vector<DesktopApplication> applicationsForFile(const QString &path)
{
    QMimeDatabase db;
    const QMimeType type = db.mimeTypeForFile(path);
    QStringList types{type.name()};
    // Parent types let a general application open a special file, as a text editor does for source
    // code. The catch-all octet-stream is left out as a parent, but stays when it is the file's
    // own type.
    for (const QString &parent : type.allAncestors())
        if (parent != QStringLiteral("application/octet-stream")) types << parent;
    std::vector<DesktopApplication> out;
    std::set<QString> ids;
    // The file's own type comes first, and an application found again through a parent keeps its
    // earlier place.
    for (const QString &t : types)
        for (auto &app : applicationsForMimeType(t))
            if (ids.insert(app.id).second) out.push_back(std::move(app));
    return out;
}

std::expected<QStringList, LaunchError> expandExec(const DesktopApplication &app, const QStringList &files)
{
    if (app.exec.trimmed().isEmpty()) return std::unexpected(LaunchError::noExec);
    // Split into arguments: blanks separate, double quotes group, and inside
    // quotes a backslash escapes " ` $ and itself.
    struct Token { QString text; bool quoted = false; };
    std::vector<Token> tokens;
    Token current;
    bool inToken = false, inQuotes = false;
    const QString &e = app.exec;
    for (int i = 0; i < e.size(); ++i) {
        const QChar c = e[i];
        if (inQuotes) {
            if (c == u'"') { inQuotes = false; continue; }
            // readGroups has already undone one level of escaping: "\\$" in the file arrives here
            // as "\$" and ends up as "$".
            if (c == u'\\' && i + 1 < e.size() && QStringLiteral("\"`$\\").contains(e[i + 1])) { current.text += e[++i]; continue; }
            current.text += c;
            continue;
        }
        if (c == u' ' || c == u'\t' || c == u'\n') {
            if (inToken) { tokens.push_back(current); current = {}; inToken = false; }
            continue;
        }
        // Set before the quote is examined, so a bare pair of quotes still makes an empty
        // argument.
        inToken = true;
        if (c == u'"') { inQuotes = true; current.quoted = true; continue; }
        current.text += c;
    }
    if (inQuotes) return std::unexpected(LaunchError::invalidExec);
    if (inToken) tokens.push_back(current);
    if (tokens.empty()) return std::unexpected(LaunchError::noExec);

    QStringList urls;
    for (const QString &f : files) urls << QUrl::fromLocalFile(QFileInfo(f).absoluteFilePath()).toString(QUrl::FullyEncoded);
    QStringList argv;
    bool usedFiles = false;
    for (const Token &t : tokens) {
        if (!t.quoted) {
            // Codes that stand alone can become several arguments or none.
            if (t.text == QStringLiteral("%F")) { argv << files; usedFiles = true; continue; }
            if (t.text == QStringLiteral("%U")) { argv << urls; usedFiles = true; continue; }
            if (t.text == QStringLiteral("%i")) {
                if (!app.icon.isEmpty()) argv << QStringLiteral("--icon") << app.icon;
                continue;
            }
            if (t.text == QStringLiteral("%f") || t.text == QStringLiteral("%u")) {
                // With no files the argument is left out altogether, not passed as an empty
                // string.
                if (!files.isEmpty()) argv << (t.text == QStringLiteral("%f") ? files.front() : urls.front());
                usedFiles = true;
                continue;
            }
        }
        // Codes within a larger or quoted token expand in place and take the first file only:
        // "--file=%f" with /tmp/a.png stays one argument, "--file=/tmp/a.png". Spaces in a file
        // name can't split it, as tokens are already cut.
        QString out;
        for (int i = 0; i < t.text.size(); ++i) {
            const QChar c = t.text[i];
            if (c != u'%') { out += c; continue; }
            if (i + 1 >= t.text.size()) return std::unexpected(LaunchError::invalidExec);
            const QChar code = t.text[++i];
            switch (code.unicode()) {
            case '%': out += u'%'; break;
            case 'f': case 'F': if (!files.isEmpty()) out += files.front(); usedFiles = true; break;
            case 'u': case 'U': if (!urls.isEmpty()) out += urls.front(); usedFiles = true; break;
            case 'c': out += app.name; break;
            case 'k': out += app.path; break;
            case 'i': out += app.icon; break;
            case 'd': case 'D': case 'n': case 'N': case 'v': case 'm': break;  // deprecated: removed
            default: return std::unexpected(LaunchError::invalidExec);
            }
        }
        // An argument that was only a dropped code disappears.
        if (!(out.isEmpty() && !t.quoted && t.text.startsWith(u'%'))) argv << out;
    }
    // Codes like %c don't count as file codes, so "viewer --title %c" still gets the files at its
    // end.
    if (!usedFiles) argv << files;
    if (argv.isEmpty()) return std::unexpected(LaunchError::noExec);
    return argv;
}

std::expected<void, LaunchError> launch(const DesktopApplication &app, const QString &file)
{
    // Made absolute because the program may start in another working directory, where a relative
    // path would point elsewhere.
    auto argv = expandExec(app, {QFileInfo(file).absoluteFilePath()});
    if (!argv) return std::unexpected(argv.error());
    // expandExec never succeeds with an empty list, so there is a first item to take.
    QString program = argv->takeFirst();
    if (!QFileInfo(program).isAbsolute()) {
        program = QStandardPaths::findExecutable(program);
        if (program.isEmpty()) return std::unexpected(LaunchError::programNotFound);
    }
    if (!QProcess::startDetached(program, *argv, app.workingDirectory)) return std::unexpected(LaunchError::failed);
    return {};
}

std::expected<void, LaunchError> openFileWithApplication(const QString &file, const QString &desktopFilePath)
{
    const auto app = readDesktopFile(desktopFilePath);
    // Whatever made readDesktopFile refuse the entry, be it hidden, nameless or unreadable, is
    // reported as noExec.
    if (!app) return std::unexpected(LaunchError::noExec);
    return launch(*app, file);
}

}  // namespace desktopapps
