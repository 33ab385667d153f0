/*
 * Pins down the value types behind the hotkey settings with tables of input and expected result. A
 * key press is turned into candidate names by hotkeyKeyNames; a HotkeyBinding holds such a name
 * with an action and a set of modifier bits, and formatHotkey and menuKeyEquivalent translate the
 * name back for display and for Qt. Raw action texts and modifier bits are what the JSON form
 * stores, so changing either makes saved bindings unreadable or gives them another meaning. The
 * tests share nothing but four modifier constants.
 */
#include "hotkeys/HotkeyAction.h"
#include "hotkeys/HotkeyBinding.h"
#include "hotkeys/HotkeyKeyNames.h"
#include "hotkeys/HotkeyModifiers.h"

#include <QJsonDocument>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {
// Each constant is a single bit: control 1, option 2, shift 4, command 8. A raw value in the
// tables is their sum, for example 11 for Ctrl+Alt+Super.
const HotkeyModifiers ctrl = HotkeyModifiers::control();
const HotkeyModifiers alt = HotkeyModifiers::option();
const HotkeyModifiers shift = HotkeyModifiers::shift();
const HotkeyModifiers super = HotkeyModifiers::command();
}  // namespace

TEST(HotkeyAction, RawValuesTitlesAndOrderRoundTrip)
{
    const auto &all = hotkeyaction::allCases();
    // Has to hold before front() and back() are called, which are undefined on an empty container.
    ASSERT_EQ(all.size(), 42u);
    EXPECT_EQ(all.front(), HotkeyAction::captureArea);
    EXPECT_EQ(all.back(), HotkeyAction::openWindowPeek);
    // Decoding yields an optional, so a text that is not recognised fails the comparison. Two
    // actions sharing one text would fail as well, since the text can decode to only one of them.
    for (HotkeyAction a : all) EXPECT_EQ(hotkeyaction::fromRawValue(hotkeyaction::rawValue(a)), a);
    EXPECT_EQ(hotkeyaction::title(HotkeyAction::allInOne), "All-in-One Capture");
    EXPECT_EQ(hotkeyaction::title(HotkeyAction::snapThrowLeft), "Move to Left Edge");
    EXPECT_EQ(hotkeyaction::title(HotkeyAction::snapFirstThird), "Snap Left Third");
    EXPECT_EQ(hotkeyaction::title(HotkeyAction::openWindowPeek), "Open Switcher");
    // Decoding is exact: other texts and other cases fail.
    EXPECT_FALSE(hotkeyaction::fromRawValue("snapQuarter"));
    EXPECT_FALSE(hotkeyaction::fromRawValue("CaptureArea"));
    EXPECT_FALSE(hotkeyaction::fromRawValue(""));
}

TEST(HotkeyAction, WindowActionTable)
{
    struct Case {
        HotkeyAction action;
        int index;
        const char *name;
    };
    // Capture and switcher actions, and the palette, have no window action: they give index 53
    // with an empty name. The index is a numbering of its own and not the position among the
    // hotkey actions.
    const std::vector<Case> cases{
        {HotkeyAction::captureArea, 53, ""},        {HotkeyAction::snapOpenPalette, 53, ""},
        {HotkeyAction::openWindowPeek, 53, ""},     {HotkeyAction::snapLeftHalf, 0, "leftHalf"},
        {HotkeyAction::snapMaximize, 25, "maximize"}, {HotkeyAction::snapRestore, 34, "restore"},
        {HotkeyAction::snapGridCenter, 42, "grid3x3Center"}, {HotkeyAction::snapUnstash, 48, "unstash"},
        {HotkeyAction::snapRightTwoThirds, 12, "rightTwoThirds"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(hotkeyaction::windowSnapActionIndex(c.action), c.index) << hotkeyaction::rawValue(c.action).toStdString();
        EXPECT_EQ(hotkeyaction::windowSnapActionName(c.action), QString::fromLatin1(c.name));
    }
    // Of the 42 actions 33 carry a window action, which leaves nine without. A new action changes
    // one of these numbers.
    int withWindowAction = 0;
    for (HotkeyAction a : hotkeyaction::allCases())
        if (hotkeyaction::windowSnapActionIndex(a) != hotkeyaction::noWindowAction) ++withWindowAction;
    EXPECT_EQ(withWindowAction, 33);
}

TEST(HotkeyModifiers, EventFlagsAndMasks)
{
    EXPECT_EQ(HotkeyModifiers::fromEventFlags(Qt::ControlModifier | Qt::AltModifier).rawValue, 3);
    EXPECT_EQ(HotkeyModifiers::fromEventFlags(Qt::ShiftModifier | Qt::MetaModifier).rawValue, 12);
    // Keypad and group-switch flags add nothing.
    EXPECT_EQ(HotkeyModifiers::fromEventFlags(Qt::KeypadModifier | Qt::GroupSwitchModifier).rawValue, 0);
    EXPECT_EQ(HotkeyModifiers::fromEventFlags(Qt::KeypadModifier | Qt::ControlModifier).rawValue, 1);
    // Ctrl = ControlMask 4, Alt = Mod1 8, Shift = ShiftMask 1, Super = Mod4 64.
    EXPECT_EQ((HotkeyModifiers{ctrl, alt, super}).x11Modifiers(), 4 | 8 | 64);
    EXPECT_EQ(HotkeyModifiers(15).x11Modifiers(), 4 | 8 | 1 | 64);
    // 16 lies outside the four known bits and maps to no X11 modifier.
    EXPECT_EQ(HotkeyModifiers(16).x11Modifiers(), 0);
    // 11 is 1 + 2 + 8: Ctrl, Alt and Super.
    EXPECT_EQ(HotkeyModifiers(11).qtModifiers(), Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // 7 is Ctrl+Alt+Shift, so it holds both bits of Ctrl+Shift (5) and, below, of Ctrl+Alt (3).
    // Taking Shift's 4 from 15 leaves 11.
    EXPECT_TRUE(HotkeyModifiers(7).contains(HotkeyModifiers{ctrl, shift}));
    EXPECT_TRUE(HotkeyModifiers(3).isSubset(HotkeyModifiers(7)));
    EXPECT_EQ(HotkeyModifiers(15).subtracting(shift).rawValue, 11);
}

TEST(HotkeyFormatting, ShortcutTextUsesLinuxNames)
{
    struct Case {
        const char *key;
        HotkeyModifiers mods;
        const char *text;
    };
    // Modifiers are written in the fixed order Ctrl, Alt, Shift, Super, however the list orders
    // them. The name "delete" means Backspace, and "forwarddelete" is the Delete key. Without a
    // key the text is "None", even if modifiers are set.
    const std::vector<Case> cases{
        {"1", {shift, super}, "Shift+Super+1"},
        {"left", {ctrl, alt}, "Ctrl+Alt+←"},
        {"s", {super, shift, alt, ctrl}, "Ctrl+Alt+Shift+Super+S"},
        {"return", {ctrl, alt, shift}, "Ctrl+Alt+Shift+Enter"},
        {"enter", {ctrl}, "Ctrl+Enter"},
        {"tab", {alt}, "Alt+Tab"},
        {"delete", {ctrl, alt}, "Ctrl+Alt+Backspace"},
        {"forwarddelete", {ctrl}, "Ctrl+Delete"},
        {"escape", {super}, "Super+Esc"},
        {"esc", {super}, "Super+Esc"},
        {"space", {ctrl}, "Ctrl+Space"},
        {" ", {ctrl}, "Ctrl+Space"},
        {"f19", {}, "F19"},
        {"[", {ctrl, alt}, "Ctrl+Alt+["},
        {"a", {}, "A"},
        // Names are case-insensitive.
        {"Left", {}, "←"},
        {"TAB", {}, "Tab"},
        {"", {ctrl, alt, shift, super}, "None"},
        {"", {}, "None"},
    };
    // The arrow lies outside Latin-1, so both sides are read as UTF-8.
    for (const Case &c : cases)
        EXPECT_EQ(formatHotkey(QString::fromUtf8(c.key), c.mods), QString::fromUtf8(c.text)) << c.key;
}

TEST(HotkeyBinding, MenuKeyEquivalent)
{
    struct Case {
        const char *key;
        Qt::Key expected;
    };
    // Several names may lead to one key: "return" and "enter", or "backspace" and "delete". An
    // empty name falls back to Key_Question.
    const std::vector<Case> cases{
        {"left", Qt::Key_Left},     {"DOWN", Qt::Key_Down},         {"return", Qt::Key_Return},
        {"enter", Qt::Key_Return},  {"space", Qt::Key_Space},       {"tab", Qt::Key_Tab},
        {"esc", Qt::Key_Escape},    {"backspace", Qt::Key_Backspace}, {"delete", Qt::Key_Backspace},
        {"forwarddelete", Qt::Key_Delete}, {"f19", Qt::Key_F19},    {"r", Qt::Key_R},
        {",", Qt::Key_Comma},       {"[", Qt::Key_BracketLeft},     {"", Qt::Key_Question},
    };
    for (const Case &c : cases) {
        // The modifiers are the same for every row, as only the key text decides the result.
        HotkeyBinding b{"x", HotkeyAction::captureArea, QString::fromLatin1(c.key), HotkeyModifiers(3)};
        EXPECT_EQ(b.menuKeyEquivalent(), c.expected) << c.key;
    }
}

TEST(HotkeyBinding, JsonIsExactlyTheFourFields)
{
    // QJsonObject keeps its keys sorted, so the compact text is stable and can be compared whole:
    // action comes before id.
    const HotkeyBinding b{"captureArea", HotkeyAction::captureArea, "1", HotkeyModifiers(12)};
    EXPECT_EQ(QJsonDocument(b.toJson()).toJson(QJsonDocument::Compact),
              R"({"action":"captureArea","id":"captureArea","keyEquivalent":"1","modifiers":12})");
    EXPECT_EQ(HotkeyBinding::fromJson(b.toJson()), b);

    struct Case {
        const char *json;
        bool decodes;
    };
    // Unknown extra fields are ignored, but each of the four known ones must be present with the
    // right type. A number in quotes, a fraction such as 1.5 or a null key is rejected instead of
    // being converted.
    const std::vector<Case> cases{
        {R"({"id":"x","action":"openHistory","keyEquivalent":"H","modifiers":11,"extra":true})", true},
        {R"({"id":"x","action":"snapQuarter","keyEquivalent":"h","modifiers":11})", false},
        {R"({"action":"openHistory","keyEquivalent":"h","modifiers":11})", false},
        {R"({"id":"x","action":"openHistory","modifiers":11})", false},
        {R"({"id":"x","action":"openHistory","keyEquivalent":"h"})", false},
        {R"({"id":"x","action":"openHistory","keyEquivalent":"h","modifiers":"11"})", false},
        {R"({"id":"x","action":"openHistory","keyEquivalent":"h","modifiers":1.5})", false},
        {R"({"id":7,"action":"openHistory","keyEquivalent":"h","modifiers":11})", false},
        {R"({"id":"x","action":"openHistory","keyEquivalent":null,"modifiers":11})", false},
    };
    // A text that does not parse gives an empty object here and would count as rejected, so rows
    // that expect false need to be valid JSON to test their own point.
    for (const Case &c : cases)
        EXPECT_EQ(HotkeyBinding::fromJson(QJsonDocument::fromJson(c.json).object()).has_value(), c.decodes) << c.json;
}

TEST(HotkeyKeyNames, NormalizingTypedCharacters)
{
    EXPECT_EQ(normalizeKeyCharacters("\t"), "tab");
    EXPECT_EQ(normalizeKeyCharacters("\x1b"), "escape");
    // By text alone, both backspace and DEL become "delete".
    EXPECT_EQ(normalizeKeyCharacters("\b"), "delete");
    EXPECT_EQ(normalizeKeyCharacters("\x7f"), "delete");
    EXPECT_EQ(normalizeKeyCharacters("A"), "a");
    EXPECT_EQ(normalizeKeyCharacters("Ab"), "a");
    // "e" and the combining accent are two code units but one character, so both are kept and only
    // the "x" is dropped.
    EXPECT_EQ(normalizeKeyCharacters(QString::fromUtf8("e\u0301x")), QString::fromUtf8("e\u0301"));
    EXPECT_EQ(normalizeKeyCharacters(" "), " ");
    EXPECT_FALSE(normalizeKeyCharacters(""));
}

TEST(HotkeyKeyNames, CandidatesOfKeyEvents)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        const char *text;
        const char *unmodified;  // what the key types without modifiers
        // Order matters: the name of the unmodified key comes before what the modifiers make of
        // it.
        QStringList expected;
    };
    // Named keys are decided by key code before text: Key_Delete carries "\x7f", which as text
    // would be "delete", yet it must give "forwarddelete". Equal candidates are listed once, so
    // "a" and "A" give a single "a", while "1" and "!" remain two.
    const std::vector<Case> cases{
        {Qt::Key_Left, Qt::ControlModifier, "", "", {"left"}},
        {Qt::Key_Enter, Qt::KeypadModifier, "\r", "\r", {"return"}},
        {Qt::Key_Return, {}, "\r", "\r", {"return"}},
        {Qt::Key_Backtab, Qt::ShiftModifier, "", "\t", {"tab"}},
        {Qt::Key_Backspace, {}, "\b", "\b", {"delete"}},
        {Qt::Key_Delete, {}, "\x7f", "\x7f", {"forwarddelete"}},
        {Qt::Key_Escape, Qt::ShiftModifier, "\x1b", "\x1b", {"escape"}},
        // Shift+A: the unshifted letter first.
        {Qt::Key_A, Qt::ShiftModifier, "A", "a", {"a"}},
        // Shift+1 on a US layout: "1" first, then what Shift makes of it.
        {Qt::Key_Exclam, Qt::ShiftModifier, "!", "1", {"1", "!"}},
        {Qt::Key_Space, Qt::ControlModifier, " ", " ", {" "}},
        // Without a keyboard map the key itself names it.
        {Qt::Key_Q, Qt::MetaModifier, "q", "", {"q"}},
        {Qt::Key_unknown, {}, "", "", {}},
    };
    for (const Case &c : cases) {
        QKeyEvent e(QEvent::KeyPress, c.key, c.mods, QString::fromLatin1(c.text));
        EXPECT_EQ(hotkeyKeyNames(e, QString::fromLatin1(c.unmodified)), c.expected) << c.key;
    }
    // The space bar has no name by key code, which is why the table above expects its typed text "
    // ".
    EXPECT_EQ(keyNameForKeyCode(Qt::Key_Space), std::nullopt);
}
