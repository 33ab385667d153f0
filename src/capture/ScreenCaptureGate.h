#pragma once
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class PermissionAlertPresenting;
class SettingsStore;

// The permission source: is capture allowed now, and ask the system for it.
class ScreenCaptureAccessProviding {
public:
    virtual ~ScreenCaptureAccessProviding() = default;
    virtual bool preflight() = 0;
    virtual bool request() = 0;
};

// On X11 every client may read the screen: access is granted whenever an X
// server answers. A Wayland session without X11 access is not granted.
class SystemScreenCaptureAccess : public ScreenCaptureAccessProviding {
public:
    bool preflight() override;
    bool request() override { return preflight(); }
};

// The application's own code-signing information.
struct SigningInformation {
    std::optional<QString> teamIdentifier;  // none when absent or not text
    uint32_t flags = 0;
};

// Linux builds carry no code signature: the source answers none.
using SigningInformationSource = std::function<std::optional<SigningInformation>()>;

// Asked before every capture and recording.
class ScreenCaptureGate {
public:
    ScreenCaptureGate(std::shared_ptr<ScreenCaptureAccessProviding> access, PermissionAlertPresenting &alerts,
                      SettingsStore &defaults, std::function<void()> openPane = {},
                      SigningInformationSource signing = {});

    bool ensureAccess();
    bool isUnsignedOrAdHoc() const;
    // False where the system has no code signing at all (no signing source,
    // as on Linux): a build there is let through like an unsigned one, but
    // nothing about signing is worth telling the user.
    bool platformSignsCode() const { return bool(m_signingSource); }
    QString signingSummary() const;
    QString permissionDiagnostic() const;

    static inline const QString kPromptShownKey = QStringLiteral("screenCapture.systemPromptShown");
    static const QString kAlertMessage;
    static const QString kAlertText;

private:
    const std::optional<SigningInformation> &signing() const;

    std::shared_ptr<ScreenCaptureAccessProviding> m_access;
    PermissionAlertPresenting &m_alerts;
    SettingsStore &m_defaults;
    std::function<void()> m_openPane;
    bool m_offerPane = false;  // a given opener, or a desktop that has the pane
    SigningInformationSource m_signingSource;
    mutable std::optional<std::optional<SigningInformation>> m_signing;  // read once
};
