#pragma once
#include <QString>
#include <functional>

class QObject;

// Notices handed to the desktop's notification service (the freedesktop
// Notifications interface on the session bus). Asynchronous: the GUI thread
// never waits for the service.
namespace desktopnotifications {

// Shows a notice from the application; `done` runs on the caller's thread
// with true once the service took it, false when no service answered
// (no session bus, no service, an error or no answer within a few seconds).
// Nothing runs after `context` is gone.
void notify(const QString &summary, const QString &body, const QObject *context, std::function<void(bool)> done);

}  // namespace desktopnotifications
