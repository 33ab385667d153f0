/*
 * Turns a notification permission state into its fixed text name, spelled like the enumerator; a
 * value outside the four enumerators gives a null string.
 */
#include "grantwell/NotificationPermissionState.h"

QString rawValue(NotificationPermissionState state)
{
    switch (state) {
    case NotificationPermissionState::notDetermined: return QStringLiteral("notDetermined");
    case NotificationPermissionState::denied: return QStringLiteral("denied");
    case NotificationPermissionState::alertsDisabled: return QStringLiteral("alertsDisabled");
    case NotificationPermissionState::enabled: return QStringLiteral("enabled");
    }
    return {};
}
