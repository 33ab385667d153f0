/*
 * Finds unused file names and works out the base folders for the application's data and the user's
 * captures. The folder functions only compute paths; creating them is left to ensureDirectory().
 */
#include "capture/CaptureFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

#include <pwd.h>
#include <unistd.h>

QString uniqueFileURL(const QString &path)
{
    if (!QFileInfo::exists(path)) return path;
    // Numbering starts at 2 because the plain name counts as the first.
    for (int n = 2; n <= 10000; ++n) {
        const QString candidate = fileops::numberedPath(path, n);
        if (!QFileInfo::exists(candidate)) return candidate;
    }
    const QFileInfo info(path);
    const QString name = info.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot is no extension: ".shot" gives none, while "a.b.png" gives ".png".
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    return info.dir().filePath(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + ext);
}

std::expected<void, FileError> ensureDirectory(const QString &path) { return fileops::ensureDirectory(path); }

QString realHomeDirectory()
{
    // HOME first: the test desktop and sandboxes move it on purpose.
    const QString env = qEnvironmentVariable("HOME");
    if (!env.isEmpty()) return env;
    if (const passwd *pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir)
        return QString::fromLocal8Bit(pw->pw_dir);
    return QDir::homePath();
}

QString makeLibraryRoot()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) base = realHomeDirectory() + QStringLiteral("/.local/share");
    return base + QLatin1Char('/') + kAppFolderName;
}

QString makeDefaultCapturesDirectory()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // A pictures location equal to the home folder counts as unset, so captures don't land loose
    // among the user's other files.
    if (pictures.isEmpty() || pictures == QDir::homePath()) return realHomeDirectory() + QStringLiteral("/Pictures");
    return pictures;
}
