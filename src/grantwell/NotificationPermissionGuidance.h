#pragma once
#include "grantwell/PermissionGuidanceBanner.h"

#include <QPointer>
#include <QWidget>

class NotificationPermissionMonitor;

// A guidance banner that follows a notification monitor: nothing while
// notifications are enabled (or when the caller keeps the app silent),
// otherwise the monitor's texts with its state's action. While shown it
// asks the monitor to refresh once.
class NotificationPermissionGuidance : public QWidget {
    Q_OBJECT
public:
    NotificationPermissionGuidance(NotificationPermissionMonitor &monitor, const QString &appName,
                                   const QString &featureHint, const QString &bundleID, bool hideWhenSilentInApp = false,
                                   const QColor &accentColor = PermissionGuidanceBanner::defaultAccent(),
                                   const std::optional<QString> &accessibilityIdentifier = std::nullopt,
                                   QWidget *parent = nullptr);

    // The banner on show, or none.
    PermissionGuidanceBanner *banner() const { return m_banner; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();

    NotificationPermissionMonitor &m_monitor;
    QString m_appName;
    QString m_featureHint;
    QString m_bundleID;
    bool m_hideWhenSilentInApp;
    QColor m_accent;
    std::optional<QString> m_identifier;
    QPointer<PermissionGuidanceBanner> m_banner;
};
