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
    // "not determined" before the first answer; then for the X11 session and
    // the window manager "found" or "not found", for the microphone and the
    // camera "granted" or "denied".
    QString permissionStatusWord(PermissionKind kind) const;
    // Reads the four permissions on a worker; publishes only a change. With
    // requestScreenCapture, the desktop's screen-capture request comes first.
    void refreshPermissionStatuses(bool requestScreenCapture = false);
    void requestScreenRecording();
    void fixScreenRecording();
    void fixAccessibility();

    // What the fix buttons say, once each press: the way to pass the check.
    static inline const QString kNoX11Notice =
        QStringLiteral("Vellumark reads the screen through X11. Sign in to an X11 session, "
                       "then quit and reopen Vellumark.");
    static inline const QString kNoWindowManagerNotice =
        QStringLiteral("Window tools need a window manager that supports EWMH, such as the one of GNOME, KDE Plasma, "
                       "Xfce, Cinnamon, MATE or Openbox. Start one and this tab updates by itself.");

    bool isRefreshing() const;
    int refreshCount() const { return m_refreshes; }
    // A read of the permissions is under way on its worker.
    bool isProbing() const { return m_probing; }
    static constexpr int kRefreshIntervalMs = 1000;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void rebuild();
    bool granted(PermissionKind kind) const;
    void showNotice(const QString &text);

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
