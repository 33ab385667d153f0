/*
 * Turns opening at login on and off by writing or deleting one desktop entry, with that file as
 * the only record of the setting. Queries and the result of a change both read the file again, so
 * an entry hidden or deleted by another program shows up at the next call.
 */
#include "app/coordinator/LaunchAtLogin.h"

#include "app/coordinator/GeneralPreferences.h"
#include "shared/FileOps.h"
#include "platform/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace LaunchAtLogin {
namespace {

// Quoting of the Exec key: the argument in double quotes with the quote,
// backquote, dollar and backslash escaped, then every backslash doubled again
// for the string encoding and every percent sign doubled.
QString quotedExecArgument(const QString &arg)
{
    // The order matters: the added backslashes must be doubled too. For a$b% the loop gives a\$b%,
    // the quotes go round it, and the two replacements leave "a\\$b%%".
    QString quoted;
    for (QChar c : arg) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        quoted += c;
    }
    quoted = u'"' + quoted + u'"';
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    quoted.replace(u'%', QStringLiteral("%%"));
    return quoted;
}

// An entry that can't be opened counts as off. One disabling line is enough to turn it off, and an
// entry with neither line counts as on.
bool entryEnables(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &raw : lines) {
        const QByteArray line = raw.trimmed();
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return false;
    }
    return true;
}

}  // namespace

QString autostartEntryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/vellumark.desktop");
}

QString autostartEntry(const QString &executable)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Vellumark\n"
                          "Exec=%1\n"
                          "Icon=vellumark\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(quotedExecArgument(executable));
}

bool isLaunchAtLoginEnabled()
{
    if (isAutomatedTestRun()) return false;
    const QString path = autostartEntryPath();
    return QFileInfo(path).isFile() && entryEnables(path);
}

bool setLaunchAtLogin(bool enabled)
{
    if (isAutomatedTestRun()) return false;
    const QString path = autostartEntryPath();
    if (enabled) {
        // An entry that already enables is left untouched; one switched off inside the file falls
        // through and is rewritten whole.
        if (isLaunchAtLoginEnabled()) return true;
        auto made = fileops::ensureDirectory(QFileInfo(path).absolutePath());
        if (made) made = fileops::writeAtomically(path, autostartEntry(QCoreApplication::applicationFilePath()).toUtf8());
        if (!made)
            qCCritical(lcApp, "login item %s failed: %s", "register", qPrintable(fileErrorText(made.error())));
    } else if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        // QFileInfo::exists() follows links, so the isSymLink() test is what catches a dangling
        // one; remove() then deletes the link, not its target.
        QFile file(path);
        if (!file.remove())
            qCCritical(lcApp, "login item %s failed: %s", "unregister", qPrintable(file.errorString()));
    }
    return isLaunchAtLoginEnabled();
}

}  // namespace LaunchAtLogin
