#pragma once
#include <QString>
#include <QUrl>
#include <array>
#include <optional>

class Workspace;

// The privacy panes of the system settings and their deep links. The links
// are kept as data; on a system without that settings application opening
// one reports that it is not available.
enum class PermissionSettingsPane {
    notifications, screenRecording, accessibility, microphone, camera, speechRecognition, localNetwork, filesAndFolders
};

inline constexpr std::array<PermissionSettingsPane, 8> kAllPermissionPanes = {
    PermissionSettingsPane::notifications, PermissionSettingsPane::screenRecording, PermissionSettingsPane::accessibility,
    PermissionSettingsPane::microphone,    PermissionSettingsPane::camera,          PermissionSettingsPane::speechRecognition,
    PermissionSettingsPane::localNetwork,  PermissionSettingsPane::filesAndFolders};

namespace permissionpane {
QString rawValue(PermissionSettingsPane pane);
std::optional<PermissionSettingsPane> fromRaw(const QString &raw);
QString displayName(PermissionSettingsPane pane);
QString deepLink(PermissionSettingsPane pane);
std::optional<QUrl> settingsURL(PermissionSettingsPane pane);

// Opens the pane through the workspace; false when nothing could open it.
bool open(PermissionSettingsPane pane, Workspace &workspace);
bool open(PermissionSettingsPane pane);
// Tries the application's notification settings, then the general pane.
bool openNotificationSettings(const QString &bundleIdentifier, Workspace &workspace);

// What the interface says when a pane can't be opened here.
QString notAvailableText(PermissionSettingsPane pane);
// Whether the desktop has a settings application that takes the pane's link,
// so that offering a button for it makes sense.
bool isAvailable(PermissionSettingsPane pane);
}  // namespace permissionpane
