#pragma once
#include <QString>
#include <QUrl>
#include <array>
#include <optional>

class Workspace;

// The privacy panes of the system settings and their deep links. The links
// are kept as data; on a system without that settings application opening
// one reports that it is not available.
enum class MacPermissionPane {
    notifications, screenRecording, accessibility, microphone, camera, speechRecognition, localNetwork, filesAndFolders
};

inline constexpr std::array<MacPermissionPane, 8> kAllPermissionPanes = {
    MacPermissionPane::notifications, MacPermissionPane::screenRecording, MacPermissionPane::accessibility,
    MacPermissionPane::microphone,    MacPermissionPane::camera,          MacPermissionPane::speechRecognition,
    MacPermissionPane::localNetwork,  MacPermissionPane::filesAndFolders};

namespace permissionpane {
QString rawValue(MacPermissionPane pane);
std::optional<MacPermissionPane> fromRaw(const QString &raw);
QString displayName(MacPermissionPane pane);
QString deepLink(MacPermissionPane pane);
std::optional<QUrl> settingsURL(MacPermissionPane pane);

// Opens the pane through the workspace; false when nothing could open it.
bool open(MacPermissionPane pane, Workspace &workspace);
bool open(MacPermissionPane pane);
// Tries the application's notification settings, then the general pane.
bool openNotificationSettings(const QString &bundleIdentifier, Workspace &workspace);

// What the interface says when a pane can't be opened here.
QString notAvailableText(MacPermissionPane pane);
// Whether the desktop has a settings application that takes the pane's link,
// so that offering a button for it makes sense.
bool isAvailable(MacPermissionPane pane);
}  // namespace permissionpane
