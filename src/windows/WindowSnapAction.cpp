/*
 * Turns each window action into its stored name, title, symbol and help text, and turns a stored
 * name back into an action. All of it rests on one constant table whose row number is the action's
 * numeric value, so the enum and the table must change together. The text lookups index that table
 * directly, while the reverse lookup walks allWindowSnapActions() and compares names. Apart from
 * one list built on first use there is no state, so the functions can be called in any order.
 */
#include "windows/WindowSnapAction.h"

namespace {

// Holds pointers to UTF-16 literals, which live as long as the program, so a row owns nothing and
// needs no cleanup.
struct ActionTexts {
    // Identifies the action in stored text. A changed spelling makes windowSnapActionFromRawValue
    // return nothing for text saved earlier, whereas a title or help text can be reworded without
    // affecting that lookup.
    const char16_t *raw;
    const char16_t *title;
    // Several rows may share a symbol, as the four corners share square.grid.2x2, so it can't
    // identify an action.
    const char16_t *symbol;
    const char16_t *help;
};

// One row per case, in declaration order.
const ActionTexts kTexts[kWindowSnapActionCount] = {
    {u"leftHalf", u"Left Half", u"rectangle.lefthalf.filled", u"Fills half the screen."},
    {u"rightHalf", u"Right Half", u"rectangle.righthalf.filled", u"Fills half the screen."},
    {u"topHalf", u"Top Half", u"rectangle.topthird.inset.filled", u"Fills half the screen."},
    {u"bottomHalf", u"Bottom Half", u"rectangle.bottomthird.inset.filled", u"Fills half the screen."},
    {u"topLeft", u"Top Left", u"square.grid.2x2", u"Fills one quarter of the screen."},
    {u"topRight", u"Top Right", u"square.grid.2x2", u"Fills one quarter of the screen."},
    {u"bottomLeft", u"Bottom Left", u"square.grid.2x2", u"Fills one quarter of the screen."},
    {u"bottomRight", u"Bottom Right", u"square.grid.2x2", u"Fills one quarter of the screen."},
    {u"firstThird", u"First Third", u"rectangle.split.3x1", u"Left third of the screen — three windows side by side."},
    {u"centerThird", u"Center Third", u"rectangle.split.3x1", u"Middle third of the screen."},
    {u"lastThird", u"Last Third", u"rectangle.split.3x1", u"Right third of the screen."},
    {u"leftTwoThirds", u"Left Two-Thirds", u"rectangle.split.2x1", u"Two thirds on the left. Pairs with a third on the right."},
    {u"rightTwoThirds", u"Right Two-Thirds", u"rectangle.split.2x1", u"Two thirds on the right. Pairs with a third on the left."},
    {u"firstFourth", u"First Fourth", u"rectangle.split.2x1.fill", u"One of four full-height columns — good for wide screens."},
    {u"secondFourth", u"Second Fourth", u"rectangle.split.2x1.fill", u"One of four full-height columns — good for wide screens."},
    {u"thirdFourth", u"Third Fourth", u"rectangle.split.2x1.fill", u"One of four full-height columns — good for wide screens."},
    {u"lastFourth", u"Last Fourth", u"rectangle.split.2x1.fill", u"One of four full-height columns — good for wide screens."},
    {u"firstSixth", u"First Sixth", u"rectangle.split.3x1.fill", u"One of six full-height columns — for ultrawide screens."},
    {u"secondSixth", u"Second Sixth", u"rectangle.split.3x1.fill", u"One of six full-height columns — for ultrawide screens."},
    {u"thirdSixth", u"Third Sixth", u"rectangle.split.3x1.fill", u"One of six full-height columns — for ultrawide screens."},
    {u"fourthSixth", u"Fourth Sixth", u"rectangle.split.3x1.fill", u"One of six full-height columns — for ultrawide screens."},
    {u"fifthSixth", u"Fifth Sixth", u"rectangle.split.3x1.fill", u"One of six full-height columns — for ultrawide screens."},
    {u"lastSixth", u"Last Sixth", u"rectangle.split.3x1.fill", u"One of six full-height columns — for ultrawide screens."},
    {u"leftFiveSixths", u"Left Five-Sixths", u"rectangle.split.3x1.fill", u"Five sixths on the left, leaving a narrow column on the right."},
    {u"rightFiveSixths", u"Right Five-Sixths", u"rectangle.split.3x1.fill", u"Five sixths on the right, leaving a narrow column on the left."},
    {u"maximize", u"Maximize", u"arrow.up.left.and.arrow.down.right", u"Fills the whole screen, without going full-screen."},
    {u"almostMaximize", u"Nearly Full Screen", u"rectangle.inset.filled", u"Nearly fills the screen, leaving a margin so you can still see what is behind."},
    {u"maximizeHeight", u"Maximize Height", u"arrow.up.and.down", u"Full height, same width — stretches top to bottom only."},
    {u"maximizeWidth", u"Maximize Width", u"arrow.left.and.right", u"Full width, same height — stretches side to side only."},
    {u"center", u"Center", u"dot.scope", u"Centres the window without resizing it."},
    {u"larger", u"Larger", u"plus.magnifyingglass", u"Grows the window about 10%."},
    {u"smaller", u"Smaller", u"minus.magnifyingglass", u"Shrinks the window about 10%."},
    {u"nextDisplay", u"Next Display", u"display.2", u"Moves the window to your next monitor."},
    {u"previousDisplay", u"Previous Display", u"display.2", u"Moves the window to your previous monitor."},
    {u"restore", u"Restore", u"arrow.uturn.backward", u"Puts the window back to the size and place it had before the last snap."},
    {u"cycleLeft", u"Cycle Left Sizes", u"arrow.triangle.2.circlepath", u"Press repeatedly to step the window through left half, left third, and two thirds."},
    {u"cycleRight", u"Cycle Right Sizes", u"arrow.triangle.2.circlepath", u"Press repeatedly to step the window through right half, right third, and two thirds."},
    {u"cycleMaximize", u"Cycle Full Sizes", u"arrow.triangle.2.circlepath", u"Press repeatedly to step between full screen, nearly full, and centred."},
    {u"grid2x2BL", u"Grid 2×2 Bottom-Left", u"square.grid.3x3", u"One cell of a 2×2 grid."},
    {u"grid2x2BR", u"Grid 2×2 Bottom-Right", u"square.grid.3x3", u"One cell of a 2×2 grid."},
    {u"grid2x2TL", u"Grid 2×2 Top-Left", u"square.grid.3x3", u"One cell of a 2×2 grid."},
    {u"grid2x2TR", u"Grid 2×2 Top-Right", u"square.grid.3x3", u"One cell of a 2×2 grid."},
    {u"grid3x3Center", u"Grid 3×3 Center", u"square.grid.3x3", u"The middle cell of a 3×3 grid — a centred window with room around it."},
    {u"fillLeft", u"Fill Left", u"rectangle.split.2x1.fill", u"Fills the left side edge to edge, full height."},
    {u"fillRight", u"Fill Right", u"rectangle.split.2x1.fill", u"Fills the right side edge to edge, full height."},
    {u"throwLeft", u"Move to Left Edge", u"arrow.right.to.line", u"Slides the window to the left edge, keeping its current size."},
    {u"throwRight", u"Move to Right Edge", u"arrow.right.to.line", u"Slides the window to the right edge, keeping its current size."},
    {u"stash", u"Slide Off-Screen", u"rectangle.portrait.and.arrow.right", u"Parks the window off the right edge with a strip still showing, so you can pull it back later."},
    {u"unstash", u"Bring Back", u"rectangle.portrait.and.arrow.right", u"Brings back the window you parked off-screen."},
    {u"cascadeApp", u"Cascade App Windows", u"rectangle.3.group", u"Fans out every window of the current app so you can see each title bar."},
    {u"tileApp", u"Tile App Windows", u"rectangle.3.group", u"Tiles every window of the current app to share the screen evenly."},
    {u"saveLayout", u"Save Layout", u"square.stack.3d.up", u"Remembers where the current app's windows are, so you can put them back later."},
    {u"restoreLayout", u"Restore Layout", u"square.stack.3d.up", u"Puts this app's windows back where you saved them."},
};

// Reads the row at the enum's value without a range check: firstThird is the ninth case, value 8,
// and gets row 8. kNoWindowSnapAction is 53 while the last row is 52, so a stored byte must be
// compared with it before it is cast and passed here or to the text functions below.
const ActionTexts &texts(WindowSnapAction a) { return kTexts[static_cast<int>(a)]; }

}  // namespace

// Returns a reference to one array shared by all callers, so a caller can loop over it or keep the
// reference without copying.
const std::array<WindowSnapAction, kWindowSnapActionCount> &allWindowSnapActions()
{
    // A function-local static is initialised once, on the first call, and the language makes
    // concurrent first calls wait until it is complete.
    static const auto all = [] {
        std::array<WindowSnapAction, kWindowSnapActionCount> a{};
        // The cast from the counter is right only while the cases run from 0 without gaps. An
        // explicit value on a case could produce entries that name no case, and would break the
        // table lookup as well.
        for (int i = 0; i < kWindowSnapActionCount; ++i) a[i] = static_cast<WindowSnapAction>(i);
        return a;
    }();
    return all;
}

// Copies the literal into a new QString on each call.
QString rawValue(WindowSnapAction action) { return QString::fromUtf16(texts(action).raw); }

std::optional<WindowSnapAction> windowSnapActionFromRawValue(const QString &text)
{
    // Goes through at most 53 rows, building a temporary QString for each. "leftHalf" matches at
    // the first row; "Left Half", which is a title, matches none.
    for (WindowSnapAction a : allWindowSnapActions())
        if (text == QString::fromUtf16(texts(a).raw)) return a;
    // Unknown text, including empty text, ends here; WindowAppRule::fromJson treats that as a
    // malformed rule instead of falling back to a default action.
    return std::nullopt;
}

QString title(WindowSnapAction action) { return QString::fromUtf16(texts(action).title); }
QString helpText(WindowSnapAction action) { return QString::fromUtf16(texts(action).help); }
QString symbolName(WindowSnapAction action) { return QString::fromUtf16(texts(action).symbol); }
