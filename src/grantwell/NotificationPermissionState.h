#pragma once
#include <QString>

// Whether the application may show notifications.
enum class NotificationPermissionState {
    notDetermined,   // never asked
    denied,          // notifications can't be shown
    alertsDisabled,  // allowed, but their alerts are off
    enabled,         // allowed with alerts
};

QString rawValue(NotificationPermissionState state);
