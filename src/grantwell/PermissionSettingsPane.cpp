/*
 * Maps each settings pane to its stored name, its display name and its deep link, and opens links
 * through a Workspace. Opening runs from deepLink through settingsURL, which rejects a malformed
 * link, to Workspace::openURL, whose answer goes back to the caller. Notification settings take a
 * longer route that tries several links in turn. The switches have no default, so a compiler that
 * checks enum switches can point out a pane that was added without a case; the empty return after
 * each serves values outside the enum.
 */
#include "grantwell/PermissionSettingsPane.h"

#include "platform/Workspace.h"

namespace permissionpane {

namespace {
// Ends in "Privacy_" so that deepLink can append the pane's section: the camera pane ends in
// "Privacy_Camera".
const QString kPrivacyPrefix = QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_");
const QString kNotificationsLink = QStringLiteral("x-apple.systempreferences:com.apple.Notifications-Settings.extension");
}  // namespace

QString rawValue(PermissionSettingsPane pane)
{
    switch (pane) {
    case PermissionSettingsPane::notifications: return QStringLiteral("notifications");
    case PermissionSettingsPane::screenRecording: return QStringLiteral("screenRecording");
    case PermissionSettingsPane::accessibility: return QStringLiteral("accessibility");
    case PermissionSettingsPane::microphone: return QStringLiteral("microphone");
    case PermissionSettingsPane::camera: return QStringLiteral("camera");
    case PermissionSettingsPane::speechRecognition: return QStringLiteral("speechRecognition");
    case PermissionSettingsPane::localNetwork: return QStringLiteral("localNetwork");
    case PermissionSettingsPane::filesAndFolders: return QStringLiteral("filesAndFolders");
    }
    return {};
}

// The inverse of rawValue, found by comparing against each listed pane, so a new pane must also
// join kAllPermissionPanes to be recognised. The match is exact: "camera" is found, "Camera" and
// an empty text give none.
std::optional<PermissionSettingsPane> fromRaw(const QString &raw)
{
    for (auto pane : kAllPermissionPanes)
        if (rawValue(pane) == raw) return pane;
    return std::nullopt;
}

QString displayName(PermissionSettingsPane pane)
{
    switch (pane) {
    case PermissionSettingsPane::notifications: return QStringLiteral("Notifications");
    case PermissionSettingsPane::screenRecording: return QStringLiteral("Screen Recording");
    case PermissionSettingsPane::accessibility: return QStringLiteral("Accessibility");
    case PermissionSettingsPane::microphone: return QStringLiteral("Microphone");
    case PermissionSettingsPane::camera: return QStringLiteral("Camera");
    case PermissionSettingsPane::speechRecognition: return QStringLiteral("Speech Recognition");
    case PermissionSettingsPane::localNetwork: return QStringLiteral("Local Network");
    case PermissionSettingsPane::filesAndFolders: return QStringLiteral("Files and Folders");
    }
    return {};
}

// The section names are written out rather than derived from rawValue, since they can differ:
// screenRecording links to "ScreenCapture".
QString deepLink(PermissionSettingsPane pane)
{
    switch (pane) {
    case PermissionSettingsPane::notifications: return kNotificationsLink;
    case PermissionSettingsPane::screenRecording: return kPrivacyPrefix + QStringLiteral("ScreenCapture");
    case PermissionSettingsPane::accessibility: return kPrivacyPrefix + QStringLiteral("Accessibility");
    case PermissionSettingsPane::microphone: return kPrivacyPrefix + QStringLiteral("Microphone");
    case PermissionSettingsPane::camera: return kPrivacyPrefix + QStringLiteral("Camera");
    case PermissionSettingsPane::speechRecognition: return kPrivacyPrefix + QStringLiteral("SpeechRecognition");
    case PermissionSettingsPane::localNetwork: return kPrivacyPrefix + QStringLiteral("LocalNetwork");
    case PermissionSettingsPane::filesAndFolders: return kPrivacyPrefix + QStringLiteral("FilesAndFolders");
    }
    return {};
}

std::optional<QUrl> settingsURL(PermissionSettingsPane pane)
{
    // Strict parsing refuses a malformed link instead of repairing it, so callers get either the
    // link as written or none.
    QUrl url(deepLink(pane), QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    return url;
}

bool open(PermissionSettingsPane pane, Workspace &workspace)
{
    // False covers both cases, a link that doesn't parse and a workspace that declines it; callers
    // can't tell them apart.
    const auto url = settingsURL(pane);
    if (!url) return false;
    return workspace.openURL(*url);
}

bool open(PermissionSettingsPane pane) { return open(pane, DesktopWorkspace::shared()); }

bool openNotificationSettings(const QString &bundleIdentifier, Workspace &workspace)
{
    // Ordered from specific to general, as the first link accepted ends the search. The first two
    // carry the application's identifier: "org.example.app" adds "?id=org.example.app". The third
    // names no application.
    const QStringList candidates = {
        kNotificationsLink + QStringLiteral("?id=") + bundleIdentifier,
        QStringLiteral("x-apple.systempreferences:com.apple.preference.notifications?id=") + bundleIdentifier,
        kNotificationsLink,
    };
    for (const QString &link : candidates) {
        QUrl url(link, QUrl::StrictMode);
        // An identifier that makes the link invalid costs only that candidate; the link without an
        // identifier still gets its turn.
        if (!url.isValid()) continue;
        if (workspace.openURL(url)) return true;
    }
    return open(PermissionSettingsPane::notifications, workspace);
}

bool isAvailable(PermissionSettingsPane)
{
    // The links name the privacy panes of another system's settings
    // application; no Linux desktop registers a handler for them, and the
    // desktop workspace declines them for that reason.
    return false;
}

// Uses the display name, so the camera pane reads "The Camera settings can’t be opened…".
QString notAvailableText(PermissionSettingsPane pane)
{
    return QStringLiteral("The %1 settings can’t be opened from Vellumark on this system.").arg(displayName(pane));
}

}  // namespace permissionpane
