#pragma once
#include "windows/WindowSnapAction.h"

#include <QObject>
#include <QString>
#include <optional>

class AccessibilityOnboarding;
struct AppStateDependencies;
class PublishedState;

// Window management as the hot keys, command URLs and menus reach it: snaps,
// the snap palette and the switcher, each behind the window-manager check.
class WindowManagementFlows : public QObject {
    Q_OBJECT
public:
    WindowManagementFlows(PublishedState &state, const AppStateDependencies &deps,
                          AccessibilityOnboarding &accessibility, QObject *parent = nullptr);

    // Wires the switcher's and the layouts' announcements to the notice.
    void connectAnnouncements();
    void start();
    // A snap asked for by a hot key or a command URL.
    void snap(WindowSnapAction action);
    void toggleSnapPalette();
    void openWindowPeek(const std::optional<QString> &shortcutID = std::nullopt);
    void dismissWindowPeekIfShown();
    // Drops the switcher's pictures while it is closed.
    void trimMemory();

private:
    void performSnap(WindowSnapAction action);

    PublishedState &m_state;
    const AppStateDependencies &m_deps;
    AccessibilityOnboarding &m_accessibility;
};
