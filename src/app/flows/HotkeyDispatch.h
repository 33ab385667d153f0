#pragma once
#include "hotkeys/HotkeyAction.h"
#include "windows/WindowSnapAction.h"

#include <optional>

// What a pressed hot key runs.
struct HotkeyDispatch {
    enum class Operation {
        captureArea,
        captureWindow,
        captureFullscreen,
        toggleRecording,
        openHistory,
        captureAllInOne,
        capturePreviousArea,
        snap,
        toggleSnapPalette,
        openWindowPeek,
    };
    Operation operation = Operation::snap;
    // The switcher is dismissed before the operation runs.
    bool dismissSwitcherFirst = false;
    // For snap: the window action.
    std::optional<WindowSnapAction> snapAction;

    bool operator==(const HotkeyDispatch &) const = default;

    static HotkeyDispatch forAction(HotkeyAction action);
};
