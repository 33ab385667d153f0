#pragma once
// Stand-ins for the panels and flows that are not part of the application
// yet: each does the least that keeps the coordinator's roads open (a
// selection is cancelled, a panel is not shown) and says so in the log.
#include "app/CaptureChoosing.h"
#include "app/WindowSwitching.h"

class PendingWindowSwitcher : public WindowSwitching {
public:
    bool isEnabled() const override { return true; }
    bool isPresented() const override { return false; }
    bool hasSession() const override { return false; }
    void present(const std::optional<QString> &shortcutID) override;
    void presentOrAdvance() override { present(std::nullopt); }
    void dismiss(bool) override {}
    void releaseThumbnails() override {}
    void startExtraShortcuts() override {}
    void stopExtraShortcuts() override {}
    void stopDockPeek() override {}
};

// "Choose what to capture." with the three capture buttons and Cancel.
class MessageBoxCaptureChooser : public CaptureChoosing {
public:
    std::optional<CaptureChoice> choose() override;
};
