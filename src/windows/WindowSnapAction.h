#pragma once
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

// Every way of moving or resizing another application's window. The order is
// part of the contract: lists show actions in it, and byte tables use the
// value after the last case (`count`) to mean "no action".
enum class WindowSnapAction : uint8_t {
    leftHalf, rightHalf, topHalf, bottomHalf,
    topLeft, topRight, bottomLeft, bottomRight,
    firstThird, centerThird, lastThird, leftTwoThirds, rightTwoThirds,
    firstFourth, secondFourth, thirdFourth, lastFourth,
    firstSixth, secondSixth, thirdSixth, fourthSixth, fifthSixth, lastSixth,
    leftFiveSixths, rightFiveSixths,
    maximize, almostMaximize, maximizeHeight, maximizeWidth, center, larger, smaller,
    nextDisplay, previousDisplay, restore, cycleLeft, cycleRight, cycleMaximize,
    grid2x2BL, grid2x2BR, grid2x2TL, grid2x2TR, grid3x3Center,
    fillLeft, fillRight, throwLeft, throwRight, stash, unstash,
    cascadeApp, tileApp, saveLayout, restoreLayout,
};

inline constexpr int kWindowSnapActionCount = 53;
// Stands for "no action" where a byte is stored per slot.
inline constexpr uint8_t kNoWindowSnapAction = kWindowSnapActionCount;

// All cases in declaration order.
const std::array<WindowSnapAction, kWindowSnapActionCount> &allWindowSnapActions();

// The case name, e.g. "grid2x2BL"; the stored and URL form.
QString rawValue(WindowSnapAction action);
// Exact, case-sensitive match against the raw values.
std::optional<WindowSnapAction> windowSnapActionFromRawValue(const QString &text);
QString title(WindowSnapAction action);
QString helpText(WindowSnapAction action);
QString symbolName(WindowSnapAction action);
