#pragma once
#include <QString>
#include <QVariantMap>
#include <functional>

class QObject;

// Notices handed to the desktop's notification service (the freedesktop
// Notifications interface on the session bus). Asynchronous: the GUI thread
// never waits for the service.
namespace desktopnotifications {

// How a notice is presented, also while the application is in front: with
// a sound, kept in the notification list, and shown as a banner. The raw
// value adds sound 2, list 8 and banner 16 (all three: 26).
struct Presentation {
    bool sound = true;
    bool list = true;
    bool banner = true;

    int rawValue() const { return (sound ? 2 : 0) | (list ? 8 : 0) | (banner ? 16 : 0); }
};

// The Notify hints that ask the service for a presentation: "sound-name"
// or "suppress-sound", "transient" (false keeps it in the list), "urgency"
// (normal shows a banner) and "desktop-entry" naming the application.
QVariantMap hints(const Presentation &presentation);

// Shows a notice from the application; `done` runs on the caller's thread
// with true once the service took it, false when no service answered
// (no session bus, no service, an error or no answer within a few seconds).
// Nothing runs after `context` is gone.
// Presented with sound, in the list and as a banner.
void notify(const QString &summary, const QString &body, const QObject *context, std::function<void(bool)> done);
void notify(const QString &summary, const QString &body, const Presentation &presentation, const QObject *context,
            std::function<void(bool)> done);

}  // namespace desktopnotifications
