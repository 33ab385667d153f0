/*
 * Follows the switcher from a list of entries to a choice: filtering and ranking by query,
 * grouping by application, the session that holds query, selection and marks, moving through the
 * grid, and detecting the release of the shortcut's modifiers. The search tests call free
 * functions and compare ids in order, so both membership and order are checked. The session tests
 * change one session step by step, so each expectation depends on the calls before it. A session
 * keeps its full list apart from the filtered one, and the selection is an index into the filtered
 * list.
 */
#include "switcher/WindowPeekPreferences.h"
#include "switcher/WindowPeekSearch.h"
#include "switcher/WindowPeekSession.h"

#include <gtest/gtest.h>

namespace {

// The id is made from process and window, which is why the expectations read like "10-1": process
// 10, window 1. Without a bundle the application is known by its owner's name alone.
WindowPeekEntry entry(int pid, uint32_t window, const QString &owner, const QString &title,
                      std::optional<QString> bundle = std::nullopt)
{
    WindowPeekEntry e;
    e.windowID = window;
    e.ownerPID = pid;
    e.id = WindowPeekEntry::makeID(pid, window);
    e.ownerName = owner;
    e.title = title;
    e.bundleID = bundle;
    e.bounds = QRectF(0, 0, 400, 300);
    return e;
}

// Keeps the order of the list, so that comparing the results also checks sorting and grouping.
std::vector<QString> ids(const std::vector<WindowPeekEntry> &list)
{
    std::vector<QString> out;
    for (const auto &e : list) out.push_back(e.id);
    return out;
}

// Three applications; one window minimised, one on the second screen.
std::vector<WindowPeekEntry> desk()
{
    // The two windows of Files stand apart, with Editor between them, so that grouping visibly
    // changes the order.
    auto a = entry(10, 1, "Files", "Home", "org.example.Files");
    auto b = entry(20, 2, "Editor", "notes.txt — Editor", "org.example.Editor");
    auto c = entry(10, 3, "Files", "Downloads", "org.example.Files");
    c.isMinimized = true;
    auto d = entry(30, 4, "Terminal", "alpha beta", std::nullopt);
    d.screenIndex = 1;
    return {a, b, c, d};
}

// Starts with the first default shortcut. Pass false for the grouping when a test needs the
// indices to match the order of the input.
WindowPeekSession sessionOf(std::vector<WindowPeekEntry> entries, bool groupByApp = true)
{
    WindowPeekPreferences p;
    p.groupByApp = groupByApp;
    return WindowPeekSession::start(std::move(entries), p, p.shortcuts[0], WindowPeekActivation::releaseToSelect,
                                    std::nullopt, 0);
}

}  // namespace

TEST(SwitcherSearch, ScopeAndWordFilter)
{
    struct Case {
        const char *name;
        WindowPeekScope scope;
        QString query;
        std::optional<int32_t> front;
        int screen;
        std::vector<QString> expected;
    };
    // Words are looked for separately and without regard to case, each in any of owner, title or
    // bundle: "files down" finds Files by its owner and Downloads by its title. An unknown front
    // process keeps the whole list, whereas a screen without windows gives an empty one.
    const std::vector<Case> cases = {
        {"all, no query", WindowPeekScope::allWindows, "", {}, 0, {"10-1", "20-2", "10-3", "30-4"}},
        {"only spaces is no query", WindowPeekScope::allWindows, "   ", {}, 0, {"10-1", "20-2", "10-3", "30-4"}},
        {"current screen", WindowPeekScope::currentScreen, "", {}, 1, {"30-4"}},
        {"no window on that screen", WindowPeekScope::currentScreen, "", {}, 5, {}},
        {"same app", WindowPeekScope::sameApp, "", 10, 0, {"10-1", "10-3"}},
        {"same app unknown keeps all", WindowPeekScope::sameApp, "", {}, 0, {"10-1", "20-2", "10-3", "30-4"}},
        {"without minimised", WindowPeekScope::excludeMinimized, "", {}, 0, {"10-1", "20-2", "30-4"}},
        {"words in either order", WindowPeekScope::allWindows, "BETA alpha", {}, 0, {"30-4"}},
        {"found by bundle only", WindowPeekScope::allWindows, "org.example.ed", {}, 0, {"20-2"}},
        {"owner then title", WindowPeekScope::allWindows, "files down", {}, 0, {"10-3"}},
        {"accent is not folded", WindowPeekScope::allWindows, "edítor", {}, 0, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids(filterPeekEntries(desk(), c.scope, c.query, c.front, c.screen)), c.expected);
    }
}

// The same application is the same program: terminals run one process
// each, and every window of the program counts, as the grouping has it.
TEST(SwitcherSearch, SameAppMeansTheSameProgramInEveryProcess)
{
    const std::vector<WindowPeekEntry> entries = {
        entry(10, 1, "Files", "Home", "org.example.Files"),
        entry(11, 2, "Files", "Trash", "org.example.Files"),
        entry(30, 3, "xterm", "build", std::nullopt),
        entry(31, 4, "xterm", "logs", std::nullopt),
        // Named alike, another program: its .desktop id tells it apart.
        entry(40, 5, "Files", "Elsewhere", "org.other.Files"),
    };
    struct Case {
        const char *name;
        int32_t front;
        std::vector<QString> expected;
    };
    // The front process is first translated into a program through its own window: 11 has the
    // bundle of process 10, so both are listed, and 30 has none, so the name xterm decides.
    // Process 99 is known but has no window to translate, which gives nothing, unlike an unset
    // front process.
    const Case cases[] = {
        {"one process of a program with a .desktop entry", 11, {"10-1", "11-2"}},
        {"terminals known by their owner's name", 30, {"30-3", "31-4"}},
        {"a program of its own despite its name", 40, {"40-5"}},
        {"a front process with no window listed", 99, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids(filterPeekEntries(entries, WindowPeekScope::sameApp, "", c.front, 0)), c.expected);
    }
}

TEST(SwitcherSearch, MatchScores)
{
    const auto files = entry(1, 1, "Files", "Home", "org.example.Files");
    const auto untitled = entry(1, 2, "Terminal", "  ");
    const auto accented = entry(1, 3, "Viewer", "Café menu");
    struct Case {
        WindowPeekEntry e;
        QString query;
        int score;
    };
    // Title before owner before bundle, and a whole match before a beginning before a part: "home"
    // is the whole title (400), "hom" its beginning (300), "fil" begins the owner (200), "ome" is
    // inside the title (100), "les" inside the owner (50). Words spread over several fields earn
    // 10. With a blank title the owner's name takes its place, so "terminal" scores 400.
    const std::vector<Case> cases = {
        {files, "home", 400},       {files, " HOM ", 300},       {files, "fil", 200},     {files, "ome", 100},
        {files, "les", 50},         {files, "example", 10},     {files, "files home", 10}, {files, "zzz", 0},
        {files, "", 0},             {untitled, "terminal", 400}, {accented, "CAFÉ", 300},
        // Composed and decomposed accents meet.
        {accented, QString::fromUtf8("cafe\xcc\x81"), 300},    {accented, "cafe", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        EXPECT_EQ(peekMatchScore(c.e, c.query), c.score);
    }
}

TEST(SwitcherSearch, RankIsStableAndGroupKeepsFirstAppearance)
{
    // Equal scores keep their order.
    const std::vector<WindowPeekEntry> list = {entry(1, 1, "A", "x report"), entry(2, 2, "B", "report"),
                                               entry(3, 3, "C", "y report"), entry(4, 4, "D", "reports")};
    // "report" is the whole title of 2-2 (400) and the beginning of 4-4 (300); 1-1 and 3-3 merely
    // contain it and tie at 100, so their input order stands.
    EXPECT_EQ(ids(rankPeekEntries(list, "report")), (std::vector<QString>{"2-2", "4-4", "1-1", "3-3"}));
    EXPECT_EQ(ids(rankPeekEntries(list, "  ")), ids(list));

    // Without a bundle, or with an empty one, entries are grouped by owner name, even across
    // processes 4 and 5. "same.app" forms its own group despite the name. Groups stand where their
    // first entry stood, so 4-9 moves up to join 4-6, ahead of 6-8.
    const std::vector<WindowPeekEntry> apps = {
        entry(1, 1, "A", "", "a.app"), entry(2, 2, "B", "", "b.app"),  entry(1, 3, "A", "", "a.app"),
        entry(3, 4, "C", "", "c.app"), entry(2, 5, "B", "", "b.app"),  entry(4, 6, "Same", "", QString()),
        entry(5, 7, "Same", ""),       entry(6, 8, "Same", "", "same.app"), entry(4, 9, "Same", "")};
    EXPECT_EQ(ids(groupPeekEntriesByApp(apps)),
              (std::vector<QString>{"1-1", "1-3", "2-2", "2-5", "3-4", "4-6", "5-7", "4-9", "6-8"}));
}

TEST(SwitcherSession, RefilterClampsSelectionAndPrunesMarks)
{
    std::vector<WindowPeekEntry> ten;
    // Ten applications with one window each, so grouping leaves the order alone and indices can be
    // predicted.
    for (uint32_t i = 0; i < 10; ++i) ten.push_back(entry(static_cast<int>(i) + 1, i, QStringLiteral("App%1").arg(i), "w"));
    auto s = sessionOf(ten);
    s.selectedIndex = 7;
    // Changing the entries does not touch the filtered list; refilter has to follow before the
    // selection is valid again. Index 7 is then pulled back to 3, the last of four.
    s.entries.resize(4);
    s.refilter(false);
    EXPECT_EQ(s.selectedIndex, 3);
    // True asks for the selection to return to the start, false keeps it where possible.
    s.refilter(true);
    EXPECT_EQ(s.selectedIndex, 0);

    auto empty = sessionOf({});
    EXPECT_TRUE(empty.filtered.empty());
    // With nothing to select the index rests at 0, so ask selectedEntry, not the index, whether
    // there is a selection.
    EXPECT_EQ(empty.selectedIndex, 0);
    EXPECT_FALSE(empty.selectedEntry().has_value());

    // Marks of entries filtered out vanish and stay gone.
    auto m = sessionOf(desk());
    m.toggleMark("30-4");
    m.toggleMark("10-1");
    // Each typed character filters anew. By the last one only Home is left, so the mark on
    // Terminal is dropped.
    for (QChar ch : QStringLiteral("home")) m.typeCharacter(ch);
    EXPECT_EQ(m.markedIDs, QStringList{"10-1"});
    // Four backspaces bring all entries back, but the dropped mark does not return with them.
    for (int i = 0; i < 4; ++i) m.typeCharacter(QString(QChar(0x08)));
    EXPECT_TRUE(m.query.isEmpty());
    EXPECT_EQ(m.markedIDs, QStringList{"10-1"});
}

TEST(SwitcherSession, TypingEditsTheQuery)
{
    auto s = sessionOf(desk());
    // Grouped while not searching: Files, Files, Editor, Terminal.
    EXPECT_EQ(ids(s.filtered), (std::vector<QString>{"10-1", "10-3", "20-2", "30-4"}));
    // A lone space filters nothing out, yet it makes the query non-empty, and that alone switches
    // the grouping off and restores the order of the input.
    s.typeCharacter(" ");
    EXPECT_EQ(ids(s.filtered), (std::vector<QString>{"10-1", "20-2", "10-3", "30-4"}));
    // 0x7F deletes the last character just as 0x08 does.
    s.typeCharacter(QString(QChar(0x7F)));
    EXPECT_EQ(ids(s.filtered), (std::vector<QString>{"10-1", "10-3", "20-2", "30-4"}));

    s.typeCharacter("é");
    EXPECT_EQ(s.query, "é");
    s.selectedIndex = 0;
    // A copy of the whole session, because the slash must change neither the query nor the list,
    // selection or marks.
    const auto before = s;
    s.typeCharacter("/");
    EXPECT_EQ(s, before);
    s.typeCharacter(QString(QChar(0x08)));
    s.selectedIndex = 2;
    s.typeCharacter(QString(QChar(0x08)));  // empty query: no change but the selection resets
    EXPECT_TRUE(s.query.isEmpty());
    EXPECT_EQ(s.selectedIndex, 0);

    // A character beyond the basic plane is removed whole.
    s.typeCharacter(QString::fromUcs4(U"\U0001D400"));
    // The character takes two UTF-16 units, so the size is 2 after typing one; removing a single
    // unit would leave half a surrogate pair behind.
    EXPECT_EQ(s.query.size(), 2);
    s.typeCharacter(QString(QChar(0x08)));
    EXPECT_TRUE(s.query.isEmpty());

    s.enterArrangeMode();
    s.typeCharacter("a");
    s.typeCharacter(QString(QChar(0x08)));
    EXPECT_TRUE(s.query.isEmpty());
    auto off = sessionOf(desk());
    // With the search switched off, typing does not reach the query.
    off.searchEnabled = false;
    off.typeCharacter("a");
    EXPECT_TRUE(off.query.isEmpty());
}

TEST(SwitcherSession, ArrangeModeAndMarks)
{
    // Ungrouped, so that index 3 is the fourth window of the desk, 30-4.
    auto s = sessionOf(desk(), false);
    s.selectedIndex = 3;
    s.enterArrangeMode();
    EXPECT_EQ(s.mode, WindowPeekMode::arrange);
    // Entering the mode with no marks marks the selected entry. Existing marks are kept as they
    // are and the selection is not added to them.
    EXPECT_EQ(s.markedIDs, QStringList{"30-4"});

    auto two = sessionOf(desk(), false);
    two.toggleMark("20-2");
    two.toggleMark("10-1");
    two.enterArrangeMode();
    EXPECT_EQ(two.markedIDs, (QStringList{"20-2", "10-1"}));
    // Marking order, not list order.
    EXPECT_EQ(ids(two.markedEntries()), (std::vector<QString>{"20-2", "10-1"}));
    // The first call takes the mark away, the second appends it at the end, so 20-2 loses its
    // first place.
    two.toggleMark("20-2");
    two.toggleMark("20-2");
    EXPECT_EQ(two.markedIDs, (QStringList{"10-1", "20-2"}));

    auto none = sessionOf({});
    none.enterArrangeMode();
    EXPECT_TRUE(none.markedIDs.isEmpty());
    auto outOfRange = sessionOf(desk(), false);
    // An index beyond the four entries falls back to the first one, which then receives the mark.
    outOfRange.selectedIndex = 9;
    outOfRange.enterArrangeMode();
    EXPECT_EQ(outOfRange.markedIDs, QStringList{"10-1"});
    EXPECT_EQ(outOfRange.selectedIndex, 0);
}

TEST(SwitcherNavigation, IndexAfterMove)
{
    using D = WindowPeekNavDirection;
    struct Case {
        int current, count, columns;
        D direction;
        int expected;
    };
    // Next and previous step by one and wrap: 13 + 1 = 14 is 4 modulo 5, and -6 - 1 = -7 becomes
    // 3. Up from the top row goes to the same column of the last row, or to the last entry if that
    // row is too short: of ten in four columns, 1 goes to 9, and so does 2. Down past the end
    // returns to the top of the column, 7 to 3. A single row stays put, and zero columns count as
    // one.
    const std::vector<Case> cases = {
        {1, 10, 4, D::up, 9},      {2, 10, 4, D::up, 9},       {7, 10, 4, D::down, 3},    {9, 10, 4, D::down, 1},
        {9, 10, 4, D::right, 0},   {0, 10, 4, D::left, 9},     {-1, 5, 3, D::next, 0},    {4, 5, 1, D::previous, 3},
        {0, 0, 4, D::next, 0},     {3, 5, 1, D::down, 4},      {4, 5, 1, D::down, 0},     {0, 5, 1, D::up, 4},
        {2, 3, 3, D::up, 2},       {2, 3, 3, D::down, 2},      {5, 10, 4, D::up, 1},      {6, 10, 0, D::down, 7},
        {13, 5, 2, D::next, 4},    {-6, 5, 2, D::previous, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << " of " << c.count << " in " << c.columns << " "
                                        << rawValue(c.direction).toStdString());
        EXPECT_EQ(peekIndexAfterMove(c.current, c.count, c.columns, c.direction), c.expected);
    }
}

TEST(SwitcherNavigation, MoveUsesTheGridTheViewDraws)
{
    // Nine automatic tiles in a 1040 × 720 panel draw three columns; a panel
    // 400 wide draws one. Down moves by a row of the drawn grid.
    std::vector<WindowPeekEntry> nine;
    for (uint32_t i = 0; i < 9; ++i) nine.push_back(entry(static_cast<int>(i) + 1, i, QStringLiteral("A%1").arg(i), "w"));
    auto s = sessionOf(nine);
    // The steps below build on these three columns: 0 + 3 = 3, then 3 + 1 = 4 in the narrow panel.
    ASSERT_EQ(s.layout({1040, 720}).columns, 3);
    s.move(WindowPeekNavDirection::down, {1040, 720});
    EXPECT_EQ(s.selectedIndex, 3);
    s.move(WindowPeekNavDirection::down, {400, 720});
    EXPECT_EQ(s.selectedIndex, 4);
    s.move(WindowPeekNavDirection::down, {});  // no panel: laid out for 800 × 500
    // Takes the columns from the layout itself. The sum holds as long as 4 plus the columns stays
    // below nine, where moving down would wrap.
    EXPECT_EQ(s.selectedIndex, s.layout({800, 500}).columns + 4);
}

TEST(SwitcherNavigation, ReleaseTracker)
{
    const auto option = HotkeyModifiers::option();
    const auto both = HotkeyModifiers{HotkeyModifiers::option(), HotkeyModifiers::command()};
    struct Case {
        const char *name;
        WindowPeekActivation activation;
        HotkeyModifiers required, held;
        std::vector<std::pair<HotkeyModifiers, bool>> updates;
    };
    // A release is reported once, when the required modifiers go from completely held to not
    // completely held, so letting go of one of two is enough. If they were not held at the start,
    // they must first be seen down together; option alone does not count. With nothing required,
    // or when the switcher is to stay open, no release is reported.
    const std::vector<Case> cases = {
        {"release once", WindowPeekActivation::releaseToSelect, option, option,
         {{option, false}, {{}, true}, {{}, false}}},
        {"first update already released", WindowPeekActivation::releaseToSelect, option, option, {{{}, true}}},
        {"one of two released", WindowPeekActivation::releaseToSelect, both, both, {{both, false}, {option, true}}},
        {"nothing required", WindowPeekActivation::releaseToSelect, {}, {}, {{option, false}, {{}, false}}},
        {"keep open", WindowPeekActivation::keepOpen, option, option, {{{}, false}, {option, false}, {{}, false}}},
        {"not yet seen down", WindowPeekActivation::releaseToSelect, both, {},
         {{{}, false}, {option, false}, {{}, false}, {both, false}, {{}, true}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WindowPeekReleaseTracker t{c.activation, c.required, c.held};
        for (const auto &[now, expected] : c.updates) {
            EXPECT_EQ(t.update(now), expected);
            // The held state follows every update, also when nothing is reported, since the next
            // update is judged against it.
            EXPECT_EQ(t.held, now);
        }
    }
}
