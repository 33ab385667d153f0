/*
 * Keeps at most one banner in step with a notification monitor by discarding the old one and
 * building a new one when the state changes. Showing the widget asks the monitor to refresh, and a
 * changed state comes back through stateChanged to rebuild. The monitor is held by reference, so
 * it must outlive the widget.
 */
#include "grantwell/NotificationPermissionGuidance.h"

#include "grantwell/NotificationPermissionMonitor.h"

#include <QVBoxLayout>

NotificationPermissionGuidance::NotificationPermissionGuidance(NotificationPermissionMonitor &monitor,
                                                               const QString &appName, const QString &featureHint,
                                                               const QString &bundleID, bool hideWhenSilentInApp,
                                                               const QColor &accentColor,
                                                               const std::optional<QString> &accessibilityIdentifier,
                                                               QWidget *parent)
    : QWidget(parent), m_monitor(monitor), m_appName(appName), m_featureHint(featureHint), m_bundleID(bundleID),
      m_hideWhenSilentInApp(hideWhenSilentInApp), m_accent(accentColor), m_identifier(accessibilityIdentifier)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    connect(&m_monitor, &NotificationPermissionMonitor::stateChanged, this, &NotificationPermissionGuidance::rebuild);
    // No signal has arrived yet, so the first banner comes from the state the monitor already
    // holds.
    rebuild();
}

void NotificationPermissionGuidance::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_monitor.refresh();
}

void NotificationPermissionGuidance::rebuild()
{
    if (m_banner) {
        m_banner->hide();
        // Deferred because this can run inside the banner's own button press: in an automated test
        // run the action's refresh can change the state at once. The pointer is cleared by hand
        // since QPointer keeps its value until the actual deletion.
        m_banner->deleteLater();
        m_banner = nullptr;
    }
    if (m_hideWhenSilentInApp || !m_monitor.needsAttention()) return;
    // The action reads the state when pressed, not when the banner was made.
    m_banner = new PermissionGuidanceBanner(
        m_monitor.title(m_appName), m_monitor.message(m_appName, m_featureHint), m_monitor.primaryButtonTitle(),
        [monitor = &m_monitor, bundle = m_bundleID] { monitor->performPrimaryAction(bundle); },
        PermissionGuidanceBanner::Style::warning, m_accent, m_identifier);
    layout()->addWidget(m_banner);
}
