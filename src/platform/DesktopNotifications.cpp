#include "platform/DesktopNotifications.h"

#include "platform/Log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

namespace desktopnotifications {

namespace {
// A service that activates on the first call may take a moment; longer than
// this and the notice is better given some other way.
constexpr int kAnswerTimeoutMs = 4000;
}  // namespace

QVariantMap hints(const Presentation &presentation)
{
    QVariantMap map;
    // The installed desktop entry's name, without ".desktop".
    map.insert(QStringLiteral("desktop-entry"), QStringLiteral("com.corvanta.vellumark"));
    // 1 is normal urgency, which services show as a banner; 0 (low) often only lists it.
    map.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(presentation.banner ? 1 : 0)));
    map.insert(QStringLiteral("transient"), !presentation.list);
    map.insert(QStringLiteral("suppress-sound"), !presentation.sound);
    if (presentation.sound) map.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    return map;
}

void notify(const QString &summary, const QString &body, const QObject *context, std::function<void(bool)> done)
{
    notify(summary, body, Presentation{}, context, std::move(done));
}

void notify(const QString &summary, const QString &body, const Presentation &presentation, const QObject *context,
            std::function<void(bool)> done)
{
    QPointer<const QObject> guard(context);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QTimer::singleShot(0, context, [done = std::move(done)] { done(false); });
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                                       QStringLiteral("/org/freedesktop/Notifications"),
                                                       QStringLiteral("org.freedesktop.Notifications"),
                                                       QStringLiteral("Notify"));
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout (-1: the server's default)
    call << QStringLiteral("Vellumark") << uint(0) << QStringLiteral("vellumark") << summary << body << QStringList()
         << hints(presentation) << int(-1);
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kAnswerTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [guard, done = std::move(done)](QDBusPendingCallWatcher *w) {
                         const bool delivered = !w->isError();
                         if (!delivered)
                             qCInfo(lcApp, "no notification service answered: %s",
                                    qUtf8Printable(w->error().message()));
                         w->deleteLater();
                         if (guard) done(delivered);
                     });
}

}  // namespace desktopnotifications
