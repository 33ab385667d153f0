#pragma once
#include "app/coordinator/WindowSwitching.h"

// Stands in for the window switcher until it is part of the application:
// nothing is presented, and the log says so.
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
