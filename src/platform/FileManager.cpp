#include "platform/FileManager.h"

#include "platform/Log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <memory>
#include <utility>

namespace filemanager {

namespace {

// The folder as the user reads it: under the home folder with "~".
QString shownFolder(const QString &folder)
{
    const QString home = QDir::homePath();
    const QString clean = QDir::cleanPath(folder);
    if (clean == home) return QStringLiteral("~");
    if (clean.startsWith(home + QLatin1Char('/'))) return QStringLiteral("~") + clean.mid(home.size());
    return clean;
}

}  // namespace

void openFolder(const QString &folder, Answered answered)
{
    // The opener's own verdict: it ends with a failure when no program on
    // this desktop opens folders.
    auto *opener = new QProcess;
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({folder});
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    // One verdict, whichever comes: the end, or a start that failed.
    auto report = [opener, folder, answered = std::move(answered), given = false](bool opened) mutable {
        if (std::exchange(given, true)) return;
        if (!opened) qCWarning(lcApp, "Nothing opened the folder %s", qUtf8Printable(folder));
        if (answered) answered(opened);
        opener->deleteLater();
    };
    auto shared = std::make_shared<decltype(report)>(std::move(report));
    QObject::connect(opener, &QProcess::finished, opener, [shared](int code, QProcess::ExitStatus status) {
        (*shared)(status == QProcess::NormalExit && code == 0);
    });
    QObject::connect(opener, &QProcess::errorOccurred, opener, [shared](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) (*shared)(false);
    });
    opener->start();
}

void reveal(const QString &path, Answered answered)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QString folder = QFileInfo(absolute).absolutePath();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolder(folder, std::move(answered));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(absolute).toString(QUrl::FullyEncoded)} << QString();
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [folder, answered = std::move(answered)](QDBusPendingCallWatcher *w) {
                         if (w->isError()) openFolder(folder, answered);
                         else if (answered) answered(true);
                         w->deleteLater();
                     });
}

QString fileNotShownText(const QString &path)
{
    return QStringLiteral("No file manager answered to show “%1”. It is in %2.")
        .arg(QFileInfo(path).fileName(), shownFolder(QFileInfo(path).absolutePath()));
}

QString folderNotOpenedText(const QString &folder)
{
    return QStringLiteral("No file manager answered to open %1.").arg(shownFolder(folder));
}

}  // namespace filemanager
