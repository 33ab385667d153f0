/*
 * Two constant tables answer every question about an action. The first has one row per action and
 * is indexed directly by the enum value, so its rows must stand in the enum's declaration order;
 * the second lists the window action names, whose positions serve as their numbers. An action
 * reaches its window action by name: its row gives the name, and a search of the second table
 * gives the position. Only decoding from stored text has to scan the rows.
 */
#include "hotkeys/HotkeyAction.h"

#include <algorithm>
#include <cstring>

namespace hotkeyaction {
namespace {

// One action's texts. Lookups by action go by position and don't check the action field, so a row
// in the wrong place would give another action's texts without any error.
struct Row {
    HotkeyAction action;
    // The stored form of the action: changing it makes bindings saved under the old text fail to
    // decode.
    const char *raw;
    const char *title;
    // Has to match an entry of windowNames letter for letter, as the two tables are joined by this
    // text alone.
    const char *windowAction;  // nullptr: no window action
};

// clang-format off
constexpr std::array<Row, count> rows{{
    {HotkeyAction::captureArea, "captureArea", "Capture Area", nullptr},
    {HotkeyAction::captureWindow, "captureWindow", "Capture Window", nullptr},
    {HotkeyAction::captureFullscreen, "captureFullscreen", "Capture Fullscreen", nullptr},
    {HotkeyAction::recordToggle, "recordToggle", "Start/Stop Recording", nullptr},
    {HotkeyAction::openHistory, "openHistory", "Open History", nullptr},
    {HotkeyAction::allInOne, "allInOne", "All-in-One Capture", nullptr},
    {HotkeyAction::capturePreviousArea, "capturePreviousArea", "Capture Previous Area", nullptr},
    {HotkeyAction::snapLeftHalf, "snapLeftHalf", "Snap Left Half", "leftHalf"},
    {HotkeyAction::snapRightHalf, "snapRightHalf", "Snap Right Half", "rightHalf"},
    {HotkeyAction::snapTopHalf, "snapTopHalf", "Snap Top Half", "topHalf"},
    {HotkeyAction::snapBottomHalf, "snapBottomHalf", "Snap Bottom Half", "bottomHalf"},
    {HotkeyAction::snapMaximize, "snapMaximize", "Snap Maximize", "maximize"},
    {HotkeyAction::snapCenter, "snapCenter", "Snap Center", "center"},
    {HotkeyAction::snapRestore, "snapRestore", "Snap Restore", "restore"},
    {HotkeyAction::snapNextDisplay, "snapNextDisplay", "Snap Next Display", "nextDisplay"},
    {HotkeyAction::snapPreviousDisplay, "snapPreviousDisplay", "Snap Previous Display", "previousDisplay"},
    {HotkeyAction::snapCycleLeft, "snapCycleLeft", "Snap Cycle Left", "cycleLeft"},
    {HotkeyAction::snapCycleRight, "snapCycleRight", "Snap Cycle Right", "cycleRight"},
    {HotkeyAction::snapCycleMaximize, "snapCycleMaximize", "Snap Cycle Maximize", "cycleMaximize"},
    {HotkeyAction::snapOpenPalette, "snapOpenPalette", "Open Snap Palette", nullptr},
    {HotkeyAction::snapTopLeft, "snapTopLeft", "Snap Top Left", "topLeft"},
    {HotkeyAction::snapTopRight, "snapTopRight", "Snap Top Right", "topRight"},
    {HotkeyAction::snapBottomLeft, "snapBottomLeft", "Snap Bottom Left", "bottomLeft"},
    {HotkeyAction::snapBottomRight, "snapBottomRight", "Snap Bottom Right", "bottomRight"},
    {HotkeyAction::snapGridCenter, "snapGridCenter", "Snap Grid Center", "grid3x3Center"},
    {HotkeyAction::snapAlmostMaximize, "snapAlmostMaximize", "Snap Almost Maximize", "almostMaximize"},
    {HotkeyAction::snapMaximizeHeight, "snapMaximizeHeight", "Snap Maximize Height", "maximizeHeight"},
    {HotkeyAction::snapMaximizeWidth, "snapMaximizeWidth", "Snap Maximize Width", "maximizeWidth"},
    {HotkeyAction::snapLarger, "snapLarger", "Snap Larger", "larger"},
    {HotkeyAction::snapSmaller, "snapSmaller", "Snap Smaller", "smaller"},
    {HotkeyAction::snapFillLeft, "snapFillLeft", "Snap Fill Left", "fillLeft"},
    {HotkeyAction::snapFillRight, "snapFillRight", "Snap Fill Right", "fillRight"},
    {HotkeyAction::snapThrowLeft, "snapThrowLeft", "Move to Left Edge", "throwLeft"},
    {HotkeyAction::snapThrowRight, "snapThrowRight", "Move to Right Edge", "throwRight"},
    {HotkeyAction::snapStash, "snapStash", "Slide Off-Screen", "stash"},
    {HotkeyAction::snapUnstash, "snapUnstash", "Bring Back Window", "unstash"},
    {HotkeyAction::snapFirstThird, "snapFirstThird", "Snap Left Third", "firstThird"},
    {HotkeyAction::snapCenterThird, "snapCenterThird", "Snap Center Third", "centerThird"},
    {HotkeyAction::snapLastThird, "snapLastThird", "Snap Right Third", "lastThird"},
    {HotkeyAction::snapLeftTwoThirds, "snapLeftTwoThirds", "Snap Left Two-Thirds", "leftTwoThirds"},
    {HotkeyAction::snapRightTwoThirds, "snapRightTwoThirds", "Snap Right Two-Thirds", "rightTwoThirds"},
    {HotkeyAction::openWindowPeek, "openWindowPeek", "Open Switcher", nullptr},
}};

// The position in this list is the value windowSnapActionIndex() returns: leftHalf is 0, topLeft
// is 4 and restoreLayout is 52. Inserting or moving a name therefore renumbers those after it. The
// array's length is noWindowAction, so the two change together: one name too many doesn't compile,
// and one too few leaves a null pointer at the end, which strcmp can't take. Names without a row
// above, such as cascadeApp, are valid entries that no hotkey action reaches.
constexpr std::array<const char *, noWindowAction> windowNames{{
    "leftHalf", "rightHalf", "topHalf", "bottomHalf", "topLeft", "topRight", "bottomLeft",
    "bottomRight", "firstThird", "centerThird", "lastThird", "leftTwoThirds", "rightTwoThirds",
    "firstFourth", "secondFourth", "thirdFourth", "lastFourth", "firstSixth", "secondSixth",
    "thirdSixth", "fourthSixth", "fifthSixth", "lastSixth", "leftFiveSixths", "rightFiveSixths",
    "maximize", "almostMaximize", "maximizeHeight", "maximizeWidth", "center", "larger",
    "smaller", "nextDisplay", "previousDisplay", "restore", "cycleLeft", "cycleRight",
    "cycleMaximize", "grid2x2BL", "grid2x2BR", "grid2x2TL", "grid2x2TR", "grid3x3Center",
    "fillLeft", "fillRight", "throwLeft", "throwRight", "stash", "unstash", "cascadeApp",
    "tileApp", "saveLayout", "restoreLayout",
}};
// clang-format on

const Row &row(HotkeyAction a) { return rows[static_cast<size_t>(a)]; }

}  // namespace

const std::array<HotkeyAction, count> &allCases()
{
    // Filled on the first call and kept for the life of the program, so callers may hold on to the
    // reference.
    static const std::array<HotkeyAction, count> all = [] {
        std::array<HotkeyAction, count> out{};
        for (size_t i = 0; i < rows.size(); ++i) out[i] = rows[i].action;
        return out;
    }();
    return all;
}

QString rawValue(HotkeyAction a) { return QString::fromLatin1(row(a).raw); }

// Compares with each row in turn, case included: "snapStash" is found, while "snapstash" and an
// empty text give nullopt. The result comes from the row's action field, not from its position.
std::optional<HotkeyAction> fromRawValue(const QString &raw)
{
    for (const Row &r : rows)
        if (raw == QLatin1String(r.raw)) return r.action;
    return std::nullopt;
}

// Titles are read as UTF-8 and so may hold any character, whereas raw values are read as Latin-1
// and should stay plain ASCII.
QString title(HotkeyAction a) { return QString::fromUtf8(row(a).title); }

const std::array<const char *, noWindowAction> &windowSnapActionNames() { return windowNames; }

// Goes from the action's row to a name and from the name to its position. For snapCenter, row 12
// gives "center", which stands at position 29 of windowNames.
uint8_t windowSnapActionIndex(HotkeyAction a)
{
    const char *name = row(a).windowAction;
    if (!name) return noWindowAction;
    // strcmp compares the texts; comparing the pointers wouldn't do, because equal literals in the
    // two tables need not share an address.
    auto it = std::find_if(windowNames.begin(), windowNames.end(),
                           [name](const char *n) { return std::strcmp(n, name) == 0; });
    // A name missing from windowNames leaves the iterator at the end, which is position 53 and
    // equals noWindowAction. A misspelt name in a row thus looks the same as an action without a
    // window action.
    return static_cast<uint8_t>(it - windowNames.begin());
}

QString windowSnapActionName(HotkeyAction a)
{
    // Read straight from the row without consulting windowNames, so the name is returned even if
    // the index lookup can't find it.
    const char *name = row(a).windowAction;
    return name ? QString::fromLatin1(name) : QString();
}

}  // namespace hotkeyaction
