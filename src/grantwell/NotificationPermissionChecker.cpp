/*
 * Finds out whether notifications can be shown by asking the session bus up to two questions in
 * turn: whether the service's name has an owner and, if not, whether the bus could start it.
 * Answers travel by a queued call or a pending-reply watcher, both tied to the receiver, so
 * destroying it drops the answer.
 */
#include "grantwell/NotificationPermissionChecker.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QStringList>

namespace NotificationPermissionChecker {

bool isAutomatedTestRun() { return qEnvironmentVariableIsSet("XCTestConfigurationFilePath"); }

namespace {

void answerLater(QObject *receiver, std::function<void()> work)
{
    // Queued even on the same thread, so `done` can't run before the caller has returned.
    QMetaObject::invokeMethod(receiver, std::move(work), Qt::QueuedConnection);
}

// Asks the bus one question without waiting on the GUI thread.
void askBus(QObject *receiver, const QString &method, const QVariantList &arguments,
            std::function<void(const QDBusMessage &)> done)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                       QStringLiteral("/org/freedesktop/DBus"),
                                                       QStringLiteral("org.freedesktop.DBus"), method);
    call.setArguments(arguments);
    // The receiver owns the watcher, so destroying it also ends the wait. After 5000 ms without a
    // reply the watcher finishes with an error message, so callbacks must check the reply's type.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), receiver);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, receiver,
                     [watcher, done = std::move(done)] {
                         watcher->deleteLater();
                         done(watcher->reply());
                     });
}

}  // namespace

void currentState(QObject *receiver, std::function<void(NotificationPermissionState)> done)
{
    if (isAutomatedTestRun()) {
        answerLater(receiver, [done] { done(NotificationPermissionState::enabled); });
        return;
    }
    if (!QDBusConnection::sessionBus().isConnected()) {
        answerLater(receiver, [done] { done(NotificationPermissionState::denied); });
        return;
    }
    QPointer<QObject> guard(receiver);
    // A failed or timed-out first question also leads to the second, so a silent bus can take
    // about 10 s, twice 5000 ms, to end in denied.
    askBus(receiver, QStringLiteral("NameHasOwner"), {kServiceName}, [guard, done](const QDBusMessage &owned) {
        if (owned.type() == QDBusMessage::ReplyMessage && owned.arguments().value(0).toBool()) {
            done(NotificationPermissionState::enabled);
            return;
        }
        if (!guard) return;
        // Not running now, but the bus starts it when a notification is sent.
        askBus(guard, QStringLiteral("ListActivatableNames"), {}, [done](const QDBusMessage &names) {
            const bool activatable = names.type() == QDBusMessage::ReplyMessage &&
                                     names.arguments().value(0).toStringList().contains(kServiceName);
            done(activatable ? NotificationPermissionState::enabled : NotificationPermissionState::denied);
        });
    });
}

void requestAuthorization(QObject *receiver, std::function<void(bool)> done)
{
    if (isAutomatedTestRun()) {
        answerLater(receiver, [done] { done(true); });
        return;
    }
    // currentState reports only enabled or denied, so false here means denied, which includes a
    // bus that failed to answer.
    currentState(receiver, [done](NotificationPermissionState state) { done(state == NotificationPermissionState::enabled); });
}

}  // namespace NotificationPermissionChecker
