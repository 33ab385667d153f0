/*
 * Checks the table of permission panes and the chain of links tried for the notification settings.
 * A recording workspace takes the place of the desktop: it notes each link and accepts one chosen
 * call or none, so the tests see what would be opened, and in which order, without opening it. The
 * last test turns to the shared desktop workspace to check the refusal and the text that goes with
 * it.
 */
#include "grantwell/PermissionSettingsPane.h"
#include "platform/Workspace.h"

#include "common/QtPrinters.h"
#include <gtest/gtest.h>

namespace {

struct RecordingWorkspace : Workspace {
    QStringList opened;
    int acceptAt = -1;  // index of the call that succeeds, -1 none
    bool openURL(const QUrl &url) override
    {
        // Recorded before the comparison, so size() - 1 is the index of this very call. With
        // acceptAt 0 the first call compares 1 - 1 = 0 and succeeds; with -1 no call matches,
        // since the index is never below 0.
        opened << url.toString();
        return opened.size() - 1 == acceptAt;
    }
};

TEST(PermissionSettingsPane, TableOfPanes)
{
    struct Row { PermissionSettingsPane pane; const char *raw; const char *name; const char *link; };
    const Row rows[] = {
        {PermissionSettingsPane::notifications, "notifications", "Notifications", "x-apple.systempreferences:com.apple.Notifications-Settings.extension"},
        {PermissionSettingsPane::screenRecording, "screenRecording", "Screen Recording", "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture"},
        {PermissionSettingsPane::accessibility, "accessibility", "Accessibility", "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"},
        {PermissionSettingsPane::microphone, "microphone", "Microphone", "x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone"},
        {PermissionSettingsPane::camera, "camera", "Camera", "x-apple.systempreferences:com.apple.preference.security?Privacy_Camera"},
        {PermissionSettingsPane::speechRecognition, "speechRecognition", "Speech Recognition", "x-apple.systempreferences:com.apple.preference.security?Privacy_SpeechRecognition"},
        {PermissionSettingsPane::localNetwork, "localNetwork", "Local Network", "x-apple.systempreferences:com.apple.preference.security?Privacy_LocalNetwork"},
        {PermissionSettingsPane::filesAndFolders, "filesAndFolders", "Files and Folders", "x-apple.systempreferences:com.apple.preference.security?Privacy_FilesAndFolders"},
    };
    // Fatal, because the loop uses the row number to index kAllPermissionPanes. It also fails when
    // a pane is added there without a row here, and the rows must keep that list's order.
    ASSERT_EQ(std::size(rows), kAllPermissionPanes.size());
    for (size_t i = 0; i < std::size(rows); ++i) {
        const auto &r = rows[i];
        EXPECT_EQ(kAllPermissionPanes[i], r.pane);
        EXPECT_EQ(permissionpane::rawValue(r.pane), r.raw);
        EXPECT_EQ(permissionpane::fromRaw(r.raw), r.pane);
        EXPECT_EQ(permissionpane::displayName(r.pane), r.name);
        // A new workspace for each pane, so that the list holds this pane's link alone. It refuses
        // the link, and the comparison shows that a refused pane is not tried a second way.
        RecordingWorkspace ws;
        permissionpane::open(r.pane, ws);
        EXPECT_EQ(ws.opened, QStringList{r.link});
    }
    // Lookup goes by the raw value; the display name is not accepted in its place.
    EXPECT_FALSE(permissionpane::fromRaw("Screen Recording").has_value());
}

TEST(PermissionSettingsPane, NotificationSettingsFallBack)
{
    RecordingWorkspace first;
    first.acceptAt = 0;
    // The first link names the app in its query. Once it is accepted the chain stops, so just one
    // link is recorded.
    EXPECT_TRUE(permissionpane::openNotificationSettings("com.example.app", first));
    EXPECT_EQ(first.opened, QStringList{"x-apple.systempreferences:com.apple.Notifications-Settings.extension?id=com.example.app"});

    RecordingWorkspace none;
    EXPECT_FALSE(permissionpane::openNotificationSettings("com.example.app", none));
    // When each link is refused, four are tried and the last is the general pane without the app's
    // id. The size check is fatal because the next line reads index 3.
    ASSERT_EQ(none.opened.size(), 4);
    EXPECT_EQ(none.opened[3], "x-apple.systempreferences:com.apple.Notifications-Settings.extension");
}

TEST(PermissionSettingsPane, DesktopHasNoHandlerAndSaysSo)
{
    // Nothing on Linux understands these links: opening reports "not available".
    EXPECT_FALSE(DesktopWorkspace::shared().openURL(*permissionpane::settingsURL(PermissionSettingsPane::screenRecording)));
    EXPECT_FALSE(permissionpane::open(PermissionSettingsPane::accessibility));
    for (PermissionSettingsPane pane : kAllPermissionPanes) EXPECT_FALSE(permissionpane::isAvailable(pane));
    EXPECT_EQ(permissionpane::notAvailableText(PermissionSettingsPane::screenRecording),
              "The Screen Recording settings can’t be opened from Vellumark on this system.");
}

}  // namespace
