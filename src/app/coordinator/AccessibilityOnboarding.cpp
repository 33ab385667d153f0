#include "app/coordinator/AccessibilityOnboarding.h"

#include "grantwell/PermissionSettingsPane.h"
#include "platform/PermissionAlerts.h"
#include "platform/SettingsStore.h"
#include "platform/Workspace.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

// What is checked here is a window manager that takes move requests from
// other programs (EWMH) in an X11 session; there is no permission to grant.
const QString AccessibilityOnboarding::kAlertTitle = QStringLiteral("Vellumark needs an EWMH window manager");

bool SystemAccessibilityTrust::isTrusted() { return platform::windowList()->windowManagerRunning(); }

QString AccessibilityOnboarding::alertMessage(AccessibilityFeature feature)
{
    const QString first =
        feature == AccessibilityFeature::windowSnapping
            ? QStringLiteral("Window snapping needs an EWMH window manager to move and resize other apps’ windows.")
            : QStringLiteral("The Switcher needs an EWMH window manager to bring the window you pick to the front.");
    return first +
           QStringLiteral("\n\nVellumark looks for one in an X11 session and found none. Start a window manager "
                          "that follows the freedesktop window-manager standard (EWMH), such as those of GNOME, KDE "
                          "Plasma, Xfce or Openbox, or log in to an X11 session that has one, then try again.");
}

AccessibilityOnboarding::AccessibilityOnboarding(std::shared_ptr<AccessibilityTrusting> trust,
                                                 PermissionAlertPresenting &alerts, SettingsStore &defaults,
                                                 std::function<void()> openPane, std::function<void()> revealApp,
                                                 Schedule schedule)
    : m_trust(std::move(trust)), m_alerts(alerts), m_defaults(defaults), m_openPane(std::move(openPane)),
      m_revealApp(std::move(revealApp)), m_schedule(std::move(schedule))
{
    m_offerPane = bool(m_openPane) || permissionpane::isAvailable(PermissionSettingsPane::accessibility);
    if (!m_openPane)
        m_openPane = [this] {
            constexpr auto pane = PermissionSettingsPane::accessibility;
            if (!permissionpane::open(pane))
                m_alerts.present(permissionpane::displayName(pane), permissionpane::notAvailableText(pane), {});
        };
    if (!m_revealApp)
        m_revealApp = [] {
            const QString folder = QFileInfo(QCoreApplication::applicationFilePath()).absolutePath();
            DesktopWorkspace::shared().openURL(QUrl::fromLocalFile(folder));
        };
    if (!m_schedule)
        m_schedule = [](double seconds, std::function<void()> work) {
            QTimer::singleShot(int(seconds * 1000), qApp, std::move(work));
        };
}

void AccessibilityOnboarding::showSystemPrompt()
{
    if (!m_trust->isTrusted()) m_trust->prompt();
}

bool AccessibilityOnboarding::ensureTrusted(AccessibilityFeature feature)
{
    if (m_trust->isTrusted()) return true;
    // Where the system has no request of its own to show, the first refusal
    // is the alert: a prompt that shows nothing would leave the user with no
    // answer at all.
    if (m_trust->hasSystemPrompt() && !m_defaults.boolValue(kPromptShownKey, false)) {
        showSystemPrompt();
        m_defaults.setBool(kPromptShownKey, true);
        return false;
    }
    // Without a settings pane to open, neither button has anything to lead to.
    std::vector<PermissionAlertChoice> choices;
    if (m_offerPane) choices = {PermissionAlertChoice::openSettings, PermissionAlertChoice::revealInFinder};
    const PermissionAlertChoice choice = m_alerts.present(kAlertTitle, alertMessage(feature), choices);
    switch (choice) {
    case PermissionAlertChoice::openSettings: m_openPane(); break;
    case PermissionAlertChoice::revealInFinder:
        m_revealApp();
        m_openPane();
        break;
    case PermissionAlertChoice::cancel: break;
    }
    return false;
}

void AccessibilityOnboarding::requestAccess()
{
    if (m_trust->isTrusted()) {
        m_openPane();
        return;
    }
    showSystemPrompt();
    m_defaults.setBool(kPromptShownKey, true);
    m_schedule(0.8, m_openPane);
}
