/*
 * Holds the last known notification state, derives the guidance's texts and button action from it,
 * and announces changes. Answers from the checker come back through setState, which stores the
 * state and emits stateChanged. Outside an automated test run refresh returns before the answer is
 * in, so callers should wait for the signal rather than read the state right after.
 */
#include "grantwell/NotificationPermissionMonitor.h"

#include "grantwell/PermissionSettingsPane.h"
#include "grantwell/NotificationPermissionChecker.h"
#include "platform/Workspace.h"

#include <QGuiApplication>

using State = NotificationPermissionState;

NotificationPermissionMonitor::NotificationPermissionMonitor(QObject *parent) : QObject(parent) {}

NotificationPermissionMonitor &NotificationPermissionMonitor::shared()
{
    // qApp becomes the parent, so the first call must come after the application object is
    // created, and the monitor is gone once that object is destroyed.
    static auto *monitor = new NotificationPermissionMonitor(qApp);
    return *monitor;
}

void NotificationPermissionMonitor::setState(State state)
{
    // A repeated answer emits nothing: denied followed by denied leaves listeners alone. The new
    // value is stored before the signal because slots read it back through title and message.
    if (m_state == state) return;
    m_state = state;
    emit stateChanged(state);
}

void NotificationPermissionMonitor::refresh()
{
    if (NotificationPermissionChecker::isAutomatedTestRun()) {
        setState(State::enabled);
        return;
    }
    NotificationPermissionChecker::currentState(this, [this](State state) { setState(state); });
}

void NotificationPermissionMonitor::requestAuthorizationAndRefresh()
{
    if (NotificationPermissionChecker::isAutomatedTestRun()) {
        refresh();
        return;
    }
    // Refused or failed alike: the refresh shows what the desktop says.
    NotificationPermissionChecker::requestAuthorization(this, [this](bool) { refresh(); });
}

// When a settings link opens, no check follows here; a later refresh, such as the one on
// activation, picks up what the user changed.
void NotificationPermissionMonitor::performPrimaryAction(const QString &bundleID)
{
    switch (m_state) {
    case State::denied:
    case State::alertsDisabled: {
        Workspace &workspace = m_workspace ? *m_workspace : static_cast<Workspace &>(DesktopWorkspace::shared());
        // Where the desktop has no such settings page, checking again is
        // the one step that can make the guidance go away.
        if (!permissionpane::openNotificationSettings(bundleID, workspace)) refresh();
        break;
    }
    case State::notDetermined:
        // Queued so that the caller, such as a button's handler, finishes before the request
        // starts; in an automated test run the state would otherwise change inside the press.
        QMetaObject::invokeMethod(this, &NotificationPermissionMonitor::requestAuthorizationAndRefresh,
                                  Qt::QueuedConnection);
        break;
    case State::enabled: break;
    }
}

QString NotificationPermissionMonitor::title(const QString &appName) const
{
    switch (m_state) {
    case State::notDetermined: return QStringLiteral("Allow notifications for ") + appName;
    case State::denied:
    case State::alertsDisabled: return QStringLiteral("Notifications are off for ") + appName;
    case State::enabled: return {};
    }
    return {};
}

// The texts start with a space, so the hint should be a full sentence without a trailing one: "Get
// alerts." becomes "Get alerts. No notification service is running on this desktop…" when denied.
QString NotificationPermissionMonitor::message(const QString &appName, const QString &featureHint) const
{
    switch (m_state) {
    case State::notDetermined:
        return featureHint + QStringLiteral(" Your desktop will ask once. You can turn alerts off later in ") + appName +
               QStringLiteral(" or in system settings.");
    case State::denied:
        return featureHint + QStringLiteral(" No notification service is running on this desktop, so ") + appName +
               QStringLiteral(" can’t show notifications. Start your desktop’s notification daemon, then check again.");
    case State::alertsDisabled:
        return featureHint + QStringLiteral(" Notifications are allowed but alerts are turned off for ") + appName +
               QStringLiteral(". Open your desktop’s notification settings and turn alerts on for this app.");
    case State::enabled: return {};
    }
    return {};
}

QString NotificationPermissionMonitor::primaryButtonTitle() const
{
    switch (m_state) {
    case State::notDetermined: return QStringLiteral("Allow notifications");
    case State::denied: return QStringLiteral("Check again");
    case State::alertsDisabled: return QStringLiteral("Open Notifications settings");
    case State::enabled: return {};
    }
    return {};
}

// Checks again whenever the application becomes active, which notices a service started or stopped
// meanwhile. Call it once, after the application object exists: a second call adds another
// connection and doubles the refreshes.
void NotificationPermissionMonitor::startObservingActivation()
{
    if (NotificationPermissionChecker::isAutomatedTestRun()) return;
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, &shared(), [](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) shared().refresh();
    });
}
