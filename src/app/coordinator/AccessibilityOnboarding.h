#pragma once
#include <QString>
#include <functional>
#include <memory>

class PermissionAlertPresenting;
class SettingsStore;

// Whether other applications' windows may be moved, and the system's own way
// of asking for it.
class AccessibilityTrusting {
public:
    virtual ~AccessibilityTrusting() = default;
    virtual bool isTrusted() = 0;
    // Shows the system's request for access, when the system has one.
    virtual void prompt() = 0;
    // Whether prompt() shows anything. Without a request of the system's
    // own, the application's alert is the first and only answer.
    virtual bool hasSystemPrompt() const { return true; }
};

// On X11 windows can be moved whenever an EWMH window manager runs; there is
// no system request to show.
class SystemAccessibilityTrust : public AccessibilityTrusting {
public:
    bool isTrusted() override;
    void prompt() override {}
    bool hasSystemPrompt() const override { return false; }
};

// The two features that act on other applications' windows.
enum class AccessibilityFeature { windowSnapping, switcher };

// Checks the trust before a window action and guides the user to grant it:
// the system's request the first time where the system has one, the
// application's alert otherwise (at once where there is no such request).
class AccessibilityOnboarding {
public:
    using Schedule = std::function<void(double seconds, std::function<void()> work)>;

    AccessibilityOnboarding(std::shared_ptr<AccessibilityTrusting> trust, PermissionAlertPresenting &alerts,
                            SettingsStore &defaults, std::function<void()> openPane = {},
                            std::function<void()> revealApp = {}, Schedule schedule = {});

    bool ensureTrusted(AccessibilityFeature feature);
    void requestAccess();

    static inline const QString kPromptShownKey = QStringLiteral("accessibility.systemPromptShown");
    static const QString kAlertTitle;
    static QString alertMessage(AccessibilityFeature feature);

private:
    void showSystemPrompt();

    std::shared_ptr<AccessibilityTrusting> m_trust;
    PermissionAlertPresenting &m_alerts;
    SettingsStore &m_defaults;
    std::function<void()> m_openPane;
    // Whether the alert offers to open the pane: a given opener, or a
    // desktop that has the pane.
    bool m_offerPane = false;
    std::function<void()> m_revealApp;
    Schedule m_schedule;
};
