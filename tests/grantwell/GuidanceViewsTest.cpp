/*
 * Tests the permission banners and the monitor that decides whether the notification banner shows.
 * The widget tests pass in callbacks that record presses, then read back names, colours and
 * clicks. The bus test takes and releases the notification service's name on the real session bus,
 * refreshes the monitor and follows its state into the guidance widget. Bus answers come through
 * the event loop, so a test has to run that loop before it looks at the result. Two other monitor
 * tests cover the state before a refresh and an automated run, which gets its answer without the
 * bus.
 */
#include "common/StateWait.h"
#include "grantwell/NotificationPermissionChecker.h"
#include "grantwell/NotificationPermissionGuidance.h"
#include "grantwell/NotificationPermissionMonitor.h"
#include "grantwell/PermissionGuidanceList.h"
#include "platform/Workspace.h"

#include "common/QtPrinters.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using State = NotificationPermissionState;

TEST(PermissionGuidanceBanner, IdentifierSymbolAndButton)
{
    int pressed = 0;
    PermissionGuidanceBanner plain("Title", "Message", "Fix", [&] { ++pressed; });
    EXPECT_EQ(plain.objectName(), "permissionGuidanceBanner");
    EXPECT_EQ(plain.style(), PermissionGuidanceBanner::Style::warning);
    EXPECT_EQ(plain.symbolName(), "exclamationmark.triangle.fill");
    EXPECT_EQ(plain.accentColor(), QColor(0xFF, 0x95, 0x00)) << "orange unless given";
    EXPECT_EQ(plain.title(), "Title");
    EXPECT_EQ(plain.message(), "Message");
    EXPECT_EQ(plain.primaryButton()->text(), "Fix");
    // click() emits its signal before it returns, so the count can be checked on the next line
    // without running the event loop.
    plain.primaryButton()->click();
    EXPECT_EQ(pressed, 1);

    // The empty braces stand for a missing action, and the last argument replaces the default
    // object name. The style picks the symbol, here the info circle instead of the warning
    // triangle.
    PermissionGuidanceBanner named("T", "M", "B", {}, PermissionGuidanceBanner::Style::info, Qt::blue, QString("mine"));
    EXPECT_EQ(named.objectName(), "mine");
    EXPECT_EQ(named.symbolName(), "info.circle.fill");
    named.primaryButton()->click();  // no action: nothing happens
}

TEST(PermissionGuidanceList, OneBannerPerMissingItemInOrder)
{
    QStringList pressed;
    // The id is also what the action records, so the test can tell whose button was pressed. It is
    // captured by value because the action is called after this helper's reference parameter is
    // gone.
    auto item = [&](const QString &id, bool granted) {
        return PermissionGuidanceItem{id, id + " is off", "why", granted, "Open", [&pressed, id] { pressed << id; }};
    };
    // Only b is granted, so banners exist for a and c, and index 1 is c. The colour given to the
    // list reaches its banners, while their style stays at the warning default.
    PermissionGuidanceList list({item("a", false), item("b", true), item("c", false)}, Qt::red);
    QStringList ids;
    for (auto *banner : list.banners()) ids << banner->objectName();
    EXPECT_EQ(ids, (QStringList{"permissionGuidance-a", "permissionGuidance-c"}));
    EXPECT_EQ(list.banners().at(1)->accentColor(), QColor(Qt::red));
    EXPECT_EQ(list.banners().at(1)->style(), PermissionGuidanceBanner::Style::warning);
    list.banners().at(1)->primaryButton()->click();
    EXPECT_EQ(pressed, QStringList{"c"});

    PermissionGuidanceList granted({item("x", true)});
    EXPECT_TRUE(granted.banners().isEmpty());
}

// Owns the freedesktop notification service's name on the session bus for
// its lifetime, as a notification daemon does.
class NotificationService {
public:
    // registerService() returns false when another application already holds the name, so a test
    // has to check owned() before it relies on the service being there.
    NotificationService() : m_owned(QDBusConnection::sessionBus().registerService(NotificationPermissionChecker::kServiceName)) {}
    ~NotificationService()
    {
        // Releasing the name is what makes the service vanish from the bus, so the scope of an
        // instance decides what the next refresh finds.
        if (m_owned) QDBusConnection::sessionBus().unregisterService(NotificationPermissionChecker::kServiceName);
    }
    bool owned() const { return m_owned; }

private:
    bool m_owned;
};

// The monitor asks first: the bus answers in order, so once the test's own
// question is answered, the monitor's has been too.
State refreshed(NotificationPermissionMonitor &monitor)
{
    monitor.refresh();
    bool answered = false;
    // A defined value to return if the wait below times out: the EXPECT checks report a failure
    // but don't leave the function.
    State answer = monitor.state();
    NotificationPermissionChecker::currentState(&monitor, [&](State s) {
        answered = true;
        answer = s;
    });
    EXPECT_FALSE(answered) << "the answer never arrives inside the call";
    // Waiting runs the event loop, and that is what delivers the answers to the monitor and to
    // this callback.
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, statewait::untilItHolds()));
    return answer;
}

TEST(NotificationPermissionMonitor, StartsEnabledWithNoGuidance)
{
    NotificationPermissionMonitor monitor;
    // Nothing has been refreshed yet: enabled is the starting assumption, and it gives empty texts
    // and no banner.
    EXPECT_EQ(monitor.state(), State::enabled);
    EXPECT_FALSE(monitor.needsAttention());
    EXPECT_TRUE(monitor.title("Vellumark").isEmpty());
    EXPECT_TRUE(monitor.message("Vellumark", "Hint.").isEmpty());
    EXPECT_TRUE(monitor.primaryButtonTitle().isEmpty());
    NotificationPermissionGuidance guidance(monitor, "Vellumark", "Hint.", "com.corvanta.vellumark");
    EXPECT_FALSE(guidance.banner());
}

// The machine may have a notification daemon (or any other service)
// installed: the test desktop's bus must not start it behind the tests' back.
TEST(TestDesktopSessionBus, ActivatesNothingTheTestsDidNotStart)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "needs the test desktop's session bus";
    const QDBusReply<QStringList> activatable = QDBusConnection::sessionBus().interface()->activatableServiceNames();
    ASSERT_TRUE(activatable.isValid());
    // The bus lists its own name as activatable, so exactly this one entry means that it can start
    // nothing else.
    EXPECT_EQ(activatable.value(), QStringList{"org.freedesktop.DBus"});
    EXPECT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(NotificationPermissionChecker::kServiceName));
}

TEST(NotificationPermissionMonitor, FollowsTheNotificationServiceOnTheSessionBus)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "needs the test desktop's session bus";
    NotificationPermissionMonitor monitor;
    // Attached before the first refresh, so that the count covers the whole run: 0 while the
    // service is there, 1 once it has gone.
    QSignalSpy changes(&monitor, &NotificationPermissionMonitor::stateChanged);
    {
        NotificationService service;
        ASSERT_TRUE(service.owned());
        EXPECT_EQ(refreshed(monitor), State::enabled);
        EXPECT_EQ(monitor.state(), State::enabled);
        EXPECT_EQ(changes.count(), 0) << "no change, nothing published";
    }
    // The block above has ended and its service has released the name, so the same monitor now
    // finds no owner.
    EXPECT_EQ(refreshed(monitor), State::denied);
    EXPECT_EQ(monitor.state(), State::denied);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(monitor.needsAttention());
    EXPECT_EQ(monitor.title("Vellumark"), "Notifications are off for Vellumark");
    EXPECT_TRUE(monitor.message("Vellumark", "Hint.").startsWith("Hint. No notification service"));

    // The guidance shows the monitor's texts; its button checks again, and
    // goes away once a notification service runs.
    NotificationPermissionGuidance guidance(monitor, "Vellumark", "Hint.", "com.corvanta.vellumark");
    ASSERT_TRUE(guidance.banner());
    EXPECT_EQ(guidance.banner()->objectName(), "permissionGuidanceBanner");
    EXPECT_EQ(guidance.banner()->title(), "Notifications are off for Vellumark");
    NotificationService service;
    // The service must hold the name before this click, or the new check would find the state
    // denied again. The click only starts the check, hence the wait below.
    guidance.banner()->primaryButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return monitor.state() == State::enabled; }, statewait::untilItHolds()));
    EXPECT_FALSE(guidance.banner());

    NotificationPermissionGuidance silent(monitor, "Vellumark", "Hint.", "id", true);
    EXPECT_FALSE(silent.banner());
}

TEST(NotificationPermissionMonitor, AnAutomatedRunNeverAsksTheDesktop)
{
    // Set before the monitor is made and removed at the end, because other tests in this process
    // need the bus to be asked. The checks in between are non-fatal, so a failed one doesn't skip
    // the removal.
    qputenv("XCTestConfigurationFilePath", "x");
    NotificationPermissionMonitor monitor;
    monitor.refresh();
    EXPECT_EQ(monitor.state(), State::enabled) << "set at once, without the bus";
    bool granted = false;
    // Starting from false, the flag turns true only if the callback runs and reports the
    // permission as granted.
    NotificationPermissionChecker::requestAuthorization(&monitor, [&](bool g) { granted = g; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return granted; }, statewait::untilItHolds()));
    qunsetenv("XCTestConfigurationFilePath");
}

}  // namespace
