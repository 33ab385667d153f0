/*
 * Checks what notify() sends over D-Bus and what it reports to its callback, with the test itself
 * playing the notification service. One notice is sent while no service exists, then the service
 * is registered and two more are sent and read back from its recorded calls. Caller and service
 * share a thread, so each step waits with pumpUntil, which lets the messages through. The session
 * bus must have no other notification service, or the first notice would be delivered.
 */
#include "UpdateTestSupport.h"

#include "platform/DesktopNotifications.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <gtest/gtest.h>

namespace {

// A notification service of the test's own, on the test desktop's session
// bus: it records each Notify call.
class TestNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // The fields follow the order of Notify's parameters, because Notify fills them by position.
    struct Call {
        QString appName;
        uint replacesId = 0;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
    };
    QList<Call> calls;

public slots:
    // The parameter types form the D-Bus signature callers must match, susssasa{sv}i, so changing
    // one would make the call miss this slot.
    uint Notify(const QString &appName, uint replacesId, const QString &icon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int timeout)
    {
        calls.append({appName, replacesId, icon, summary, body, actions, hints, timeout});
        // The size is taken after the append, so ids start at 1; the notification specification
        // does not allow 0.
        return uint(calls.size());
    }
    QStringList GetCapabilities() { return {QStringLiteral("body"), QStringLiteral("sound"), QStringLiteral("persistence")}; }
};

TEST(DesktopNotifications, ReachTheServiceWithSoundListAndBanner)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "the test desktop gives a session bus";
    QObject context;
    // Nobody serves notifications yet: the caller keeps the notice itself.
    std::optional<bool> first;
    // The optional tells "no answer yet" apart from an answer of false, which is what is expected
    // here.
    desktopnotifications::notify("Nobody", "listens", &context, [&](bool delivered) { first = delivered; });
    ASSERT_TRUE(pumpUntil([&] { return first.has_value(); }));
    EXPECT_FALSE(*first);

    // A separate named connection gives the service its own identity on the bus, apart from the
    // caller's sessionBus().
    QDBusConnection serviceBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "testNotifications");
    ASSERT_TRUE(serviceBus.isConnected());
    TestNotificationService service;
    // The object is registered before the name, so a caller that sees the name also finds
    // something to call.
    ASSERT_TRUE(serviceBus.registerObject("/org/freedesktop/Notifications", &service, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(serviceBus.registerService("org.freedesktop.Notifications"));

    std::optional<bool> delivered;
    desktopnotifications::notify("Vellumark is still running", "Its shortcuts keep working.", &context,
                                 [&](bool d) { delivered = d; });
    ASSERT_TRUE(pumpUntil([&] { return delivered.has_value(); }));
    EXPECT_TRUE(*delivered);
    // Exactly one call also shows that the earlier, undelivered notice was not sent again once a
    // service appeared.
    ASSERT_EQ(service.calls.size(), 1);
    const auto &call = service.calls.first();
    EXPECT_EQ(call.appName, "Vellumark");
    EXPECT_EQ(call.summary, "Vellumark is still running");
    EXPECT_EQ(call.body, "Its shortcuts keep working.");
    // -1 leaves the display time to the service.
    EXPECT_EQ(call.timeout, -1);
    EXPECT_EQ(call.hints.value("urgency").toInt(), 1) << "normal urgency: shown as a banner";
    EXPECT_EQ(call.hints.value("transient").toBool(), false) << "kept in the notification list";
    EXPECT_EQ(call.hints.value("suppress-sound").toBool(), false);
    EXPECT_FALSE(call.hints.value("sound-name").toString().isEmpty()) << "played with a sound";
    EXPECT_EQ(call.hints.value("desktop-entry").toString(), "com.corvanta.vellumark");
    EXPECT_EQ(desktopnotifications::Presentation{}.rawValue(), 26);

    // A quiet, passing notice asks for exactly that.
    delivered.reset();
    desktopnotifications::notify("Quiet", "", desktopnotifications::Presentation{false, false, true}, &context,
                                 [&](bool d) { delivered = d; });
    // The reset above is needed for this wait: the value left from the previous notice would end
    // it at once.
    ASSERT_TRUE(pumpUntil([&] { return delivered.has_value(); }));
    ASSERT_EQ(service.calls.size(), 2);
    EXPECT_EQ(service.calls[1].hints.value("transient").toBool(), true);
    EXPECT_EQ(service.calls[1].hints.value("suppress-sound").toBool(), true);
    EXPECT_FALSE(service.calls[1].hints.contains("sound-name"));

    // Gives up the name, so that later tests in this process start without a service again.
    serviceBus.unregisterService("org.freedesktop.Notifications");
    QDBusConnection::disconnectFromBus("testNotifications");
}

}  // namespace

#include "NotificationTest.moc"
