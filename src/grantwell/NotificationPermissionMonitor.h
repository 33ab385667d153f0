#pragma once
#include "grantwell/NotificationPermissionState.h"

#include <QObject>
#include <QString>

class Workspace;

// The notification permission as an observable value, with the guidance a
// view shows while notifications are not fully allowed. GUI thread only.
class NotificationPermissionMonitor : public QObject {
    Q_OBJECT
public:
    // Starts at enabled and stays so until the first refresh.
    explicit NotificationPermissionMonitor(QObject *parent = nullptr);

    static NotificationPermissionMonitor &shared();

    NotificationPermissionState state() const { return m_state; }
    bool needsAttention() const { return m_state != NotificationPermissionState::enabled; }

    // Reads the state from the desktop; the change arrives later.
    void refresh();
    void requestAuthorizationAndRefresh();
    // What the guidance button does in the current state; returns at once.
    void performPrimaryAction(const QString &bundleID);
    // The opener the primary action uses for the notification settings.
    void setWorkspace(Workspace *workspace) { m_workspace = workspace; }

    // The guidance texts of the current state; empty while enabled.
    QString title(const QString &appName) const;
    QString message(const QString &appName, const QString &featureHint) const;
    QString primaryButtonTitle() const;

    // Refreshes the shared monitor each time the application becomes active.
    static void startObservingActivation();

signals:
    void stateChanged(NotificationPermissionState state);

private:
    void setState(NotificationPermissionState state);

    NotificationPermissionState m_state = NotificationPermissionState::enabled;
    Workspace *m_workspace = nullptr;
};
