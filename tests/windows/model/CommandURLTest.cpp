/*
 * Checks how a vellumark URL becomes a WindowURLCommand: a snap action, the palette, the switcher,
 * or an unknown action that keeps the name for display. Names go through parseSnapActionName,
 * which accepts raw values in either case, aliases and kebab-case. A name that matches nothing is
 * cleaned and shortened before it is put in a notice. The helpers are also called directly, so a
 * failure shows which stage broke.
 */
#include "windows/WindowURLCommand.h"

#include <gtest/gtest.h>

namespace {

using A = WindowSnapAction;
using K = WindowURLCommand::Kind;

TEST(CommandURL, ParsesAsDocumented)
{
    struct Case {
        const char *url;
        // nullopt means the URL is not ours, having another scheme or none. A vellumark URL that
        // names nothing known still gives a command, unknownAction, so the user can be told.
        std::optional<WindowURLCommand> expected;
    };
    auto snap = [](A a) { return std::optional(WindowURLCommand::snap(a)); };
    auto unknown = [](const char *n) { return std::optional(WindowURLCommand::unknownAction(QString::fromUtf8(n))); };
    const auto palette = std::optional(WindowURLCommand::openPalette());
    const auto switcher = std::optional(WindowURLCommand::openSwitcher());
    // QUrl lowercases the scheme and host but keeps the path's case, so LEFT as a host arrives as
    // left, while Left_Half in the path relies on the parser's own folding. Unknown names come out
    // folded too: Bogus is reported as bogus. Only a leading snap is taken off, so window/left is
    // reported whole.
    const std::vector<Case> cases = {
        {"vellumark://snap/left-half", snap(A::leftHalf)},
        {"vellumark:///snap/left-half", snap(A::leftHalf)},
        {"vellumark://LEFT", snap(A::leftHalf)},
        {"vellumark://snap/Left_Half", snap(A::leftHalf)},
        {"vellumark://snap/left%20half", snap(A::leftHalf)},
        {"vellumark://snap/left_half", snap(A::leftHalf)},
        {"vellumark://snap/lefthalf", snap(A::leftHalf)},
        {"vellumark://snap/next-display", snap(A::nextDisplay)},
        {"vellumark://snap/next", snap(A::nextDisplay)},
        {"vellumark://snap/grid", snap(A::grid3x3Center)},
        {"vellumark://snap/grid2x2tl", snap(A::grid2x2TL)},
        {"vellumark://snap/grid-2x2-bl", snap(A::grid2x2BL)},
        {"vellumark://snap/restore-layout/", snap(A::restoreLayout)},
        {"vellumark://palette", palette},
        {"vellumark://snap/palette", palette},
        {"vellumark://open-palette", palette},
        {"VELLUMARK://PALETTE", palette},
        {"vellumark://peek", switcher},
        {"vellumark://switcher", switcher},
        {"vellumark://window-peek", switcher},
        {"vellumark://snap/peek", switcher},
        {"vellumark://snap/switcher", switcher},
        {"vellumark://open-peek", switcher},
        {"vellumark://snap", unknown("")},
        {"vellumark://snap/", unknown("")},
        {"vellumark://window/left", unknown("window/left")},
        {"vellumark://snap/maximise", unknown("maximise")},
        {"vellumark://snap/Bogus", unknown("bogus")},
        {"https://snap/left", std::nullopt},
        {"snap/left", std::nullopt},
    };
    for (const auto &c : cases) {
        const auto parsed = parseWindowCommandURL(QUrl(QString::fromUtf8(c.url)));
        EXPECT_EQ(parsed, c.expected) << c.url;
    }
}

TEST(CommandURL, EveryRawValueAndAliasResolves)
{
    for (A a : allWindowSnapActions()) {
        EXPECT_EQ(parseSnapActionName(rawValue(a)), a);
        // Because case is ignored, no two raw values may differ by case alone: both would give the
        // same upper-case text, and one of them would resolve to the other.
        EXPECT_EQ(parseSnapActionName(rawValue(a).toUpper()), a);
    }
    const std::vector<std::pair<const char *, A>> aliases = {
        {"left", A::leftHalf}, {"left-half", A::leftHalf}, {"right", A::rightHalf}, {"right-half", A::rightHalf},
        {"top", A::topHalf}, {"top-half", A::topHalf}, {"bottom", A::bottomHalf}, {"bottom-half", A::bottomHalf},
        {"max", A::maximize}, {"fullscreen", A::maximize}, {"almost", A::almostMaximize}, {"fill-left", A::fillLeft},
        {"fill-right", A::fillRight}, {"throw-left", A::throwLeft}, {"throw-right", A::throwRight},
        {"next", A::nextDisplay}, {"prev", A::previousDisplay}, {"previous", A::previousDisplay},
        {"grid", A::grid3x3Center}, {"tile", A::tileApp}, {"cascade", A::cascadeApp}, {"third", A::firstThird},
        {"left-third", A::firstThird}, {"center-third", A::centerThird}, {"right-third", A::lastThird},
        {"left-two-thirds", A::leftTwoThirds}, {"right-two-thirds", A::rightTwoThirds},
        {"left-five-sixths", A::leftFiveSixths}, {"right-five-sixths", A::rightFiveSixths},
    };
    // Counts the rows above, so adding an alias there means raising this number as well.
    EXPECT_EQ(aliases.size(), 29u);
    for (const auto &[alias, action] : aliases) {
        EXPECT_EQ(parseSnapActionName(QString::fromLatin1(alias)), action) << alias;
        // The same alias goes through a whole URL too, which shows that the URL path reaches the
        // same lookup.
        const auto url = parseWindowCommandURL(QUrl(QStringLiteral("vellumark://snap/") + QString::fromLatin1(alias)));
        EXPECT_EQ(url, WindowURLCommand::snap(action)) << alias;
    }
    EXPECT_EQ(kebabToCamelCase("next-display"), "nextDisplay");
    // The result is grid2x2Bl, not the raw value grid2x2BL, so the lookup after the conversion
    // must still ignore case.
    EXPECT_EQ(kebabToCamelCase("grid-2x2-bl"), "grid2x2Bl");
    // With no word between the dashes the input comes back unchanged instead of empty.
    EXPECT_EQ(kebabToCamelCase("--"), "--");
    // Empty pieces are skipped: the words are a and b, and only those after the first get a
    // capital, giving aB.
    EXPECT_EQ(kebabToCamelCase("-a--b-"), "aB");
}

TEST(CommandURL, UnknownNamesAreMadeSafeToShow)
{
    // Control characters (percent-encoded line breaks, escapes, direction
    // overrides) are dropped and the name is cut to 80 characters.
    const auto parsed = parseWindowCommandURL(
        QUrl(QStringLiteral("vellumark://snap/evil%0A%0D%1B[31mname%E2%80%AEtxt.exe%00")));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->kind, K::unknownAction);
    // Only the escape character itself goes; the [31m after it is printable text and stays.
    EXPECT_EQ(parsed->name, "evil[31mnametxt.exe");
    const QString longName(300, QLatin1Char('x'));
    const auto cut = parseWindowCommandURL(QUrl(QStringLiteral("vellumark://snap/") + longName));
    EXPECT_EQ(cut->name.size(), 80);
    // The notice cleans the name itself, so it also holds for text that did not come through the
    // URL parser. The tab is removed, not turned into a space.
    EXPECT_EQ(unknownSnapActionNotice(QStringLiteral("a\tb")), "Unknown snap URL action: ab");
    // A cut never splits a character made of two code units.
    const QString emoji = QString(79, QLatin1Char('y')) + QString::fromUtf8("😀");
    // The emoji takes two code units, making 81 in all. A plain cut at 80 would keep its first
    // half, so the whole character is dropped and 79 remain.
    EXPECT_EQ(displaySafeActionName(emoji).size(), 79);
}

}  // namespace
