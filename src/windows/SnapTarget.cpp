/*
 * Builds a window's label, comparing the trimmed title with the name regardless of case.
 */
#include "windows/SnapTarget.h"

QString SnapTarget::displayName() const
{
    if (!windowTitle) return appName;
    const QString trimmed = windowTitle->trimmed();
    if (trimmed.isEmpty() || trimmed.compare(appName, Qt::CaseInsensitive) == 0) return appName;
    return appName + QStringLiteral(" — ") + trimmed;
}
