/*
 * Decides whether a capture may start and, if not, guides the user to the permission.
 * ensureAccess() goes through its steps in order: a build without usable signing information
 * passes, then the access source is asked, then the system's own prompt is used once, and after
 * that the alert appears. The prompt flag lives in the settings store, so it outlasts a restart;
 * the signing information is read once per gate.
 */
#include "capture/ScreenCaptureGate.h"

#include "grantwell/PermissionSettingsPane.h"
#include "platform/PermissionAlerts.h"
#include "platform/SettingsStore.h"
#include "platform/Platform.h"

const QString ScreenCaptureGate::kAlertMessage = QStringLiteral("Allow Vellumark to record the screen");
const QString ScreenCaptureGate::kAlertText = QStringLiteral(
    "Screenshots and recordings need access to the screen.\n\nVellumark reads the screen through X11. Log in to an "
    "X11 session (Wayland alone isn’t supported), then quit and reopen Vellumark.");

bool SystemScreenCaptureAccess::preflight()
{
    return platform::displayServerReachable();
}

ScreenCaptureGate::ScreenCaptureGate(std::shared_ptr<ScreenCaptureAccessProviding> access,
                                     PermissionAlertPresenting &alerts, SettingsStore &defaults,
                                     std::function<void()> openPane, SigningInformationSource signing)
    : m_access(std::move(access)), m_alerts(alerts), m_defaults(defaults), m_openPane(std::move(openPane)),
      m_signingSource(std::move(signing))
{
    // Must be worked out before the fallback below is installed, since m_openPane is never empty
    // afterwards.
    m_offerPane = bool(m_openPane) || permissionpane::isAvailable(PermissionSettingsPane::screenRecording);
    // The fallback captures this gate, so the gate must outlive any use of it and not be copied.
    if (!m_openPane)
        m_openPane = [this] {
            constexpr auto pane = PermissionSettingsPane::screenRecording;
            if (!permissionpane::open(pane))
                m_alerts.present(permissionpane::displayName(pane), permissionpane::notAvailableText(pane), {});
        };
}

const std::optional<SigningInformation> &ScreenCaptureGate::signing() const
{
    // The outer optional says whether the source has been asked, the inner one what it answered,
    // so even an answer of none is kept and not asked for again.
    if (!m_signing) m_signing = m_signingSource ? m_signingSource() : std::nullopt;
    return *m_signing;
}

bool ScreenCaptureGate::isUnsignedOrAdHoc() const
{
    const auto &info = signing();
    if (!info || !info->teamIdentifier || info->teamIdentifier->isEmpty()) return true;
    return (info->flags & 0x2u) != 0;
}

bool ScreenCaptureGate::ensureAccess()
{
    // With no signing source this returns true before the access source is asked.
    if (isUnsignedOrAdHoc()) return true;
    if (m_access->preflight()) return true;
    if (!m_defaults.boolValue(kPromptShownKey)) {
        if (!m_access->preflight()) m_access->request();
        // Stored whatever request() answered, so the prompt comes once. This attempt is still
        // refused; the next one starts again from preflight().
        m_defaults.setBool(kPromptShownKey, true);
        return false;
    }
    std::vector<PermissionAlertChoice> choices;
    // Without a pane to open, the alert is shown with no extra choice.
    if (m_offerPane) choices.push_back(PermissionAlertChoice::openSettings);
    if (m_alerts.present(kAlertMessage, kAlertText, choices) == PermissionAlertChoice::openSettings) m_openPane();
    return false;
}

QString ScreenCaptureGate::signingSummary() const
{
    if (isUnsignedOrAdHoc())
        return QStringLiteral("Signing: ad-hoc (no Development Team) — Screen Recording TCC won’t stick reliably.");
    const auto &info = signing();
    if (info && info->teamIdentifier) return QStringLiteral("Signing: team ") + *info->teamIdentifier + QLatin1Char('.');
    return QStringLiteral("Signing: unknown.");
}

QString ScreenCaptureGate::permissionDiagnostic() const
{
    const QString preflight = QStringLiteral("Screen Recording preflight: ") +
                              (m_access->preflight() ? QStringLiteral("granted") : QStringLiteral("denied")) +
                              QLatin1Char('.');
    return platformSignsCode() ? preflight + QLatin1Char(' ') + signingSummary() : preflight;
}
