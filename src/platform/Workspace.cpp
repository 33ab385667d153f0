/*
 * Refuses invalid links and one foreign settings scheme up front, and passes other links to Qt's
 * desktop services.
 */
#include "platform/Workspace.h"

#include <QDesktopServices>

bool DesktopWorkspace::openURL(const QUrl &url)
{
    if (!url.isValid() || url.scheme() == QLatin1String("x-apple.systempreferences")) return false;
    return QDesktopServices::openUrl(url);
}

DesktopWorkspace &DesktopWorkspace::shared()
{
    static DesktopWorkspace workspace;
    return workspace;
}
