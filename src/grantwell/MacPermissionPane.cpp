/*
 * Turns a settings pane into its raw string, its visible name and its deep link, and opens that
 * link through a workspace. A pane goes from deepLink through settingsURL, which checks the
 * syntax, to Workspace::openURL, whose answer becomes the result. Nothing is stored between calls.
 * False means that the link was malformed or that the workspace declined it; callers can't tell
 * which.
 */
#include "grantwell/MacPermissionPane.h"

#include "platform/Workspace.h"

namespace permissionpane {

namespace {
const QString kPrivacyPrefix = QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_");
const QString kNotificationsLink = QStringLiteral("x-apple.systempreferences:com.apple.Notifications-Settings.extension");
}  // namespace

QString rawValue(MacPermissionPane pane)
{
    // Without a default case, compilers that check switches over enums can point out a pane added
    // without a string; the empty return below is left for values outside the enum.
    switch (pane) {
    case MacPermissionPane::notifications: return QStringLiteral("notifications");
    case MacPermissionPane::screenRecording: return QStringLiteral("screenRecording");
    case MacPermissionPane::accessibility: return QStringLiteral("accessibility");
    case MacPermissionPane::microphone: return QStringLiteral("microphone");
    case MacPermissionPane::camera: return QStringLiteral("camera");
    case MacPermissionPane::speechRecognition: return QStringLiteral("speechRecognition");
    case MacPermissionPane::localNetwork: return QStringLiteral("localNetwork");
    case MacPermissionPane::filesAndFolders: return QStringLiteral("filesAndFolders");
    }
    return {};
}

// Searches rawValue's own results, so the two directions can't drift apart. The comparison is
// exact: "camera" gives the pane, "Camera" and the empty string give nullopt. A pane missing from
// kAllPermissionPanes would not be found.
std::optional<MacPermissionPane> fromRaw(const QString &raw)
{
    for (auto pane : kAllPermissionPanes)
        if (rawValue(pane) == raw) return pane;
    return std::nullopt;
}

QString displayName(MacPermissionPane pane)
{
    switch (pane) {
    case MacPermissionPane::notifications: return QStringLiteral("Notifications");
    case MacPermissionPane::screenRecording: return QStringLiteral("Screen Recording");
    case MacPermissionPane::accessibility: return QStringLiteral("Accessibility");
    case MacPermissionPane::microphone: return QStringLiteral("Microphone");
    case MacPermissionPane::camera: return QStringLiteral("Camera");
    case MacPermissionPane::speechRecognition: return QStringLiteral("Speech Recognition");
    case MacPermissionPane::localNetwork: return QStringLiteral("Local Network");
    case MacPermissionPane::filesAndFolders: return QStringLiteral("Files and Folders");
    }
    return {};
}

QString deepLink(MacPermissionPane pane)
{
    switch (pane) {
    case MacPermissionPane::notifications: return kNotificationsLink;
    // The link names aren't always the raw strings with a capital, as here, so they can't be
    // derived from rawValue.
    case MacPermissionPane::screenRecording: return kPrivacyPrefix + QStringLiteral("ScreenCapture");
    case MacPermissionPane::accessibility: return kPrivacyPrefix + QStringLiteral("Accessibility");
    case MacPermissionPane::microphone: return kPrivacyPrefix + QStringLiteral("Microphone");
    case MacPermissionPane::camera: return kPrivacyPrefix + QStringLiteral("Camera");
    case MacPermissionPane::speechRecognition: return kPrivacyPrefix + QStringLiteral("SpeechRecognition");
    case MacPermissionPane::localNetwork: return kPrivacyPrefix + QStringLiteral("LocalNetwork");
    case MacPermissionPane::filesAndFolders: return kPrivacyPrefix + QStringLiteral("FilesAndFolders");
    }
    return {};
}

std::optional<QUrl> settingsURL(MacPermissionPane pane)
{
    // Strict mode rejects malformed text instead of repairing it, so isValid catches a bad link,
    // including the empty one deepLink gives for a value outside the enum.
    QUrl url(deepLink(pane), QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    return url;
}

bool open(MacPermissionPane pane, Workspace &workspace)
{
    const auto url = settingsURL(pane);
    if (!url) return false;
    return workspace.openURL(*url);
}

bool open(MacPermissionPane pane) { return open(pane, DesktopWorkspace::shared()); }

bool openNotificationSettings(const QString &bundleIdentifier, Workspace &workspace)
{
    // Ordered from the application's own page to the general one; the loop stops at the first link
    // the workspace takes. The identifier goes in unescaped, so one holding a space makes the
    // first two links invalid and leaves the general page.
    const QStringList candidates = {
        kNotificationsLink + QStringLiteral("?id=") + bundleIdentifier,
        QStringLiteral("x-apple.systempreferences:com.apple.preference.notifications?id=") + bundleIdentifier,
        kNotificationsLink,
    };
    for (const QString &link : candidates) {
        QUrl url(link, QUrl::StrictMode);
        if (!url.isValid()) continue;
        if (workspace.openURL(url)) return true;
    }
    return open(MacPermissionPane::notifications, workspace);
}

bool isAvailable(MacPermissionPane)
{
    // The links name the privacy panes of another system's settings
    // application; no Linux desktop registers a handler for them, and the
    // desktop workspace declines them for that reason.
    return false;
}

QString notAvailableText(MacPermissionPane pane)
{
    return QStringLiteral("The %1 settings can’t be opened from Vellumark on this system.").arg(displayName(pane));
}

}  // namespace permissionpane
