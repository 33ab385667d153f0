#pragma once
#include <QString>
#include <functional>
#include <optional>

// The window switcher with its own preferences, extra shortcuts and
// thumbnail cache, as far as the coordinator drives it.
class WindowSwitching {
public:
    virtual ~WindowSwitching() = default;
    // Whether the switcher is turned on in its preferences.
    virtual bool isEnabled() const = 0;
    virtual bool isPresented() const = 0;
    virtual bool hasSession() const = 0;
    // Shortcut slot ids: "peek-0" … "peek-8"; none presents with the first slot.
    virtual void present(const std::optional<QString> &shortcutID) = 0;
    // Selects the next entry (wrapping) when shown, else presents it.
    virtual void presentOrAdvance() = 0;
    virtual void dismiss(bool notify) = 0;
    // Empties the thumbnail cache and closes stray panels.
    virtual void releaseThumbnails() = 0;
    // Registers the enabled extra shortcut slots again, or releases them.
    virtual void startExtraShortcuts() = 0;
    virtual void stopExtraShortcuts() = 0;
    // The taskbar hover monitor is only ever stopped.
    virtual void stopDockPeek() = 0;

    // Set by the coordinator: a pressed extra shortcut, an arrangement notice.
    std::function<void(const QString &shortcutID)> onShortcut;
    std::function<void(const QString &notice)> onArrangeApplied;
};
