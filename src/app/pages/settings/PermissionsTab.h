#pragma once
#include "app/coordinator/PermissionsService.h"
#include "grantwell/PermissionSettingsPane.h"
#include "grantwell/PermissionGuidanceItem.h"

#include <QList>
#include <QWidget>
#include <optional>

class AppState;
class QLabel;
class QTimer;
class QVBoxLayout;

// The Permissions tab: what is missing, with one fix each, the four
// statuses, and the accessibility and screen-reading details. While the tab
// is on screen the permissions are read again every second, off the GUI
// thread (the microphone's answer comes from the sound server).
class PermissionsTab : public QWidget {
    Q_OBJECT
public:
    explicit PermissionsTab(AppState &state, QWidget *parent = nullptr);

    QList<PermissionGuidanceItem> requiredPermissionItems();
    // "granted", "denied", or "not determined" before the first answer.
    QString permissionStatusWord(PermissionKind kind) const;
    // Reads the four permissions on a worker; publishes only a change. With
    // requestScreenCapture, the desktop's screen-capture request comes first.
    void refreshPermissionStatuses(bool requestScreenCapture = false);
    void requestScreenRecording();
    void fixScreenRecording();
    void fixAccessibility();

    bool isRefreshing() const;
    int refreshCount() const { return m_refreshes; }
    static constexpr int kRefreshIntervalMs = 1000;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void rebuild();
    bool granted(PermissionKind kind) const;
    void showPaneFailure(PermissionSettingsPane pane);

    AppState &m_state;
    QTimer *m_timer = nullptr;
    QVBoxLayout *m_content = nullptr;
    QWidget *m_body = nullptr;
    QLabel *m_paneNotice = nullptr;
    std::optional<PermissionsService> m_shown;
    bool m_probing = false;
    bool m_requestPending = false;
    int m_refreshes = 0;
};
