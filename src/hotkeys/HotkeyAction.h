#pragma once
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// The 42 user actions a global shortcut can run. The raw value (the case
// name) is what is stored; the declaration order is the order every list of
// all actions shows.
enum class HotkeyAction : uint8_t {
    captureArea,
    captureWindow,
    captureFullscreen,
    recordToggle,
    openHistory,
    allInOne,
    capturePreviousArea,
    snapLeftHalf,
    snapRightHalf,
    snapTopHalf,
    snapBottomHalf,
    snapMaximize,
    snapCenter,
    snapRestore,
    snapNextDisplay,
    snapPreviousDisplay,
    snapCycleLeft,
    snapCycleRight,
    snapCycleMaximize,
    snapOpenPalette,
    snapTopLeft,
    snapTopRight,
    snapBottomLeft,
    snapBottomRight,
    snapGridCenter,
    snapAlmostMaximize,
    snapMaximizeHeight,
    snapMaximizeWidth,
    snapLarger,
    snapSmaller,
    snapFillLeft,
    snapFillRight,
    snapThrowLeft,
    snapThrowRight,
    snapStash,
    snapUnstash,
    snapFirstThird,
    snapCenterThird,
    snapLastThird,
    snapLeftTwoThirds,
    snapRightTwoThirds,
    openWindowPeek,
};

namespace hotkeyaction {
inline constexpr int count = 42;
// Position of "no window action" in the window actions' declaration order
// (one past their last position).
inline constexpr uint8_t noWindowAction = 53;

// Every action in declaration order.
const std::array<HotkeyAction, count> &allCases();
inline int index(HotkeyAction a) { return static_cast<int>(a); }

QString rawValue(HotkeyAction a);
// Decoding is exact: any text other than the 42 raw values fails.
std::optional<HotkeyAction> fromRawValue(const QString &raw);
QString title(HotkeyAction a);

// Position of the window action this hot-key action performs, or
// noWindowAction for the capture, history, palette and switcher actions.
uint8_t windowSnapActionIndex(HotkeyAction a);
// The same as the window action's raw value ("leftHalf"); empty for none.
QString windowSnapActionName(HotkeyAction a);
// The raw values of the 53 window actions in their declaration order.
const std::array<const char *, noWindowAction> &windowSnapActionNames();
}  // namespace hotkeyaction
