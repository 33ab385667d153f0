#pragma once
#include "grantwell/NotificationPermissionState.h"

#include <QObject>
#include <functional>

// Asks the desktop whether notifications can be shown: they can while the
// freedesktop Notifications service runs on the session bus, or can be
// started by the bus on first use. The freedesktop protocol asks the user
// nothing, so a request only checks again. Under an automated test run
// (XCTestConfigurationFilePath set) nothing is asked and the answer is
// enabled. Answers arrive on the GUI thread, never before the call returns.
namespace NotificationPermissionChecker {

inline const QString kServiceName = QStringLiteral("org.freedesktop.Notifications");

// The answer goes to `done` in the context of `receiver` (dropped when it is gone).
void currentState(QObject *receiver, std::function<void(NotificationPermissionState)> done);
void requestAuthorization(QObject *receiver, std::function<void(bool granted)> done);

bool isAutomatedTestRun();

}  // namespace NotificationPermissionChecker
