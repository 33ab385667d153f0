#pragma once
#include <QUrl>

// Opens links and files the way the desktop does.
class Workspace {
public:
    virtual ~Workspace() = default;
    // True when something took the link.
    virtual bool openURL(const QUrl &url) = 0;
};

// The desktop's opener (xdg-open through Qt). Links into another system's
// settings application have no handler here and report false.
class DesktopWorkspace : public Workspace {
public:
    bool openURL(const QUrl &url) override;
    static DesktopWorkspace &shared();
};
