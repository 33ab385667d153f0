#pragma once
#include "platform/ScreenAreas.h"
#include "platform/WindowOperations.h"
#include "switcher/WindowPeekArrange.h"
#include "switcher/WindowPeekEntry.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

enum class WindowPeekEntryAction { focus, close, minimize, maximize, quitApp, closeAllInApp, minimizeAllInApp };

// What the switcher does to the window behind an entry. It acts on the
// entry's own window id; only when that window is gone does it look the
// window up among its application's windows (title, then overlap). No
// process is ever signalled: quitting an application closes its windows
// through the window manager, which lets the application ask to save.
// Synchronous: callers run it on a worker thread, never the GUI thread.
class WindowPeekActions {
public:
    WindowPeekActions(WindowOperations &operations, ScreenAreaProvider &screens)
        : m_ops(operations), m_screens(screens) {}

    // `serverTime` is the X server time of the user's key press or click
    // that asked for the action (0 when unknown); focus passes it on.
    bool perform(WindowPeekEntryAction action, const WindowPeekEntry &entry, uint32_t serverTime = 0);

    bool focus(const WindowPeekEntry &entry, uint32_t serverTime = 0);
    bool close(const WindowPeekEntry &entry);
    bool minimize(const WindowPeekEntry &entry);
    bool maximize(const WindowPeekEntry &entry);
    bool quitApp(const WindowPeekEntry &entry);
    bool closeAllInApp(const WindowPeekEntry &entry);
    bool minimizeAllInApp(const WindowPeekEntry &entry);

    // The entry's own window while it exists; else the application's first
    // window with the entry's title, else the one overlapping its bounds most.
    std::optional<uint32_t> findWindow(const WindowPeekEntry &entry);
    // Moves each placed window; the number of windows moved.
    int applyPlacements(const std::vector<WindowPeekArrangePlacement> &placements,
                        const std::vector<WindowPeekEntry> &entries);

private:
    WindowOperations &m_ops;
    ScreenAreaProvider &m_screens;
};
