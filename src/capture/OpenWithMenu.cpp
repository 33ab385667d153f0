/*
 * Fills a menu with an "Open" entry and, when applications are known for the file, an "Open With"
 * submenu. forFile() gathers the applications and the two callbacks for a capture, and addTo()
 * turns them into actions.
 */
#include "capture/OpenWithMenu.h"

#include "capture/QuickAccessOverlayController.h"
#include "platform/DesktopApplications.h"
#include "platform/Log.h"
#include "platform/Workspace.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QUrl>

void OpenWithMenuContent::addTo(QMenu *menu) const
{
    if (!menu) return;
    // The actions hold copies of the callbacks, so they keep working after this content object is
    // gone.
    auto openDefaultAction = openDefault;
    QAction *open = menu->addAction(QStringLiteral("Open"));
    open->setObjectName(QStringLiteral("openWithDefault"));
    QObject::connect(open, &QAction::triggered, menu, [openDefaultAction] { if (openDefaultAction) openDefaultAction(); });
    if (applications.empty()) return;
    QMenu *sub = menu->addMenu(QStringLiteral("Open With"));
    sub->setObjectName(QStringLiteral("openWithMenu"));
    auto openWithAction = openWith;
    for (const QString &app : applications) {
        QAction *a = sub->addAction(displayName(app));
        // The application's path serves as object name and data, which tells apart entries with
        // equal display names.
        a->setObjectName(app);
        a->setData(app);
        QObject::connect(a, &QAction::triggered, menu, [openWithAction, app] { if (openWithAction) openWithAction(app); });
    }
}

// When the desktop file can't be read, the file name without its last suffix stands in:
// "org.example.Viewer.desktop" shows as "org.example.Viewer".
QString OpenWithMenuContent::displayName(const QString &application)
{
    if (auto app = desktopapps::readDesktopFile(application)) return app->name;
    return QFileInfo(application).completeBaseName();
}

OpenWithMenuContent OpenWithMenuContent::forFile(const QString &fileURL)
{
    OpenWithMenuContent content;
    content.fileURL = fileURL;
    // Resolved once and captured by value, so both callbacks open the same file whatever later
    // happens to the content.
    const QString path = captureFilePath(fileURL);
    for (const auto &app : desktopapps::applicationsForFile(path)) content.applications.push_back(app.path);
    content.openDefault = [path] { DesktopWorkspace::shared().openURL(QUrl::fromLocalFile(path)); };
    content.openWith = [path](const QString &application) {
        // A failed start is only logged; the menu gets no result back.
        if (!desktopapps::openFileWithApplication(path, application))
            qCCritical(lcApp, "Could not open %s with %s", qUtf8Printable(path), qUtf8Printable(application));
    };
    return content;
}
