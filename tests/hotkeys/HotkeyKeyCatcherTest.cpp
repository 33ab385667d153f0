/*
 * Drives a HotkeyKeyCatcher inside a shown, focused window, first with key events made by QTest
 * and then through XTestKeyboard, and checks what it reports. Results reach the tests through
 * fixture state: the two callbacks fill recorded and count cancels, while a refusal is a signal
 * caught by a QSignalSpy. The window also owns shortcuts that clash with some of the recorded
 * keys, and their counter has to stay at zero. Each case clears recorded before its key press, so
 * a key that yields nothing cannot pass on the result of the one before.
 */
#include "XTestKeyboard.h"
#include "common/StateWait.h"
#include "hotkeys/HotkeyKeyCatcher.h"

#include <QAction>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>

namespace {

// A settings-like window whose own shortcuts must not fire while recording.
class RecorderWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window owns the layout, the catcher and the actions through Qt's parent links, so
        // the raw pointers need no delete, and catcher is valid only as long as window is.
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        catcher = new HotkeyKeyCatcher(window.get());
        layout->addWidget(catcher);
        // Modifiers are kept as their raw bits: Ctrl 1, Alt 2, Shift 4, Super 8. Ctrl+Alt
        // therefore arrives as 3.
        catcher->setCallbacks([this](const QString &key, HotkeyModifiers m) { recorded = {key, m.rawValue}; },
                              [this] { ++cancels; });
        // The first test presses all three of these. An action's shortcut normally works in its
        // whole window, so a key the catcher fails to claim would trigger the action and raise
        // shortcutsFired.
        for (QKeySequence seq : {QKeySequence(Qt::META | Qt::Key_Q), QKeySequence(Qt::CTRL | Qt::Key_Q),
                                 QKeySequence(Qt::CTRL | Qt::Key_W)}) {
            auto *action = new QAction(window.get());
            action->setShortcut(seq);
            window->addAction(action);
            QObject::connect(action, &QAction::triggered, [this] { ++shortcutsFired; });
        }
        window->resize(300, 100);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), statewait::untilItHolds()));
        // Key presses are only meaningful once the catcher has the focus, so a failed wait stops
        // the test here, before its body runs.
        ASSERT_TRUE(QTest::qWaitFor([this] { return catcher->hasFocus(); }, statewait::untilItHolds()));
    }

    std::unique_ptr<QWidget> window;
    HotkeyKeyCatcher *catcher = nullptr;
    // Empty means that nothing was recorded since the last reset, which a plain pair could not
    // tell from a recorded empty key.
    std::optional<std::pair<QString, int>> recorded;
    int cancels = 0;
    int shortcutsFired = 0;
};

}  // namespace

TEST_F(RecorderWindow, RecordsCombinationsRefusesBareKeysAndCancelsOnEscape)
{
    enum class Outcome { records, refuses, cancels, ignores };
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        Outcome outcome;
        QString name = {};
        // Sum of the modifier bits, so Shift+Super is 4 + 8 = 12. Like name, it is read only for
        // Outcome::records, and the other rows leave it out.
        int bits = 0;
    };
    const std::vector<Case> cases{
        {Qt::Key_Left, Qt::ControlModifier | Qt::AltModifier, Outcome::records, "left", 3},
        {Qt::Key_Q, Qt::MetaModifier, Outcome::records, "q", 8},
        {Qt::Key_Q, Qt::ControlModifier, Outcome::records, "q", 1},
        {Qt::Key_W, Qt::ControlModifier, Outcome::records, "w", 1},
        {Qt::Key_A, Qt::ShiftModifier, Outcome::records, "a", 4},
        {Qt::Key_3, Qt::ShiftModifier | Qt::MetaModifier, Outcome::records, "3", 12},
        {Qt::Key_Tab, Qt::AltModifier, Outcome::records, "tab", 2},
        {Qt::Key_Backtab, Qt::ShiftModifier | Qt::ControlModifier, Outcome::records, "tab", 5},
        {Qt::Key_Return, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, Outcome::records, "return", 7},
        {Qt::Key_Backspace, Qt::ControlModifier, Outcome::records, "delete", 1},
        {Qt::Key_Delete, Qt::ControlModifier, Outcome::records, "forwarddelete", 1},
        {Qt::Key_Space, Qt::ControlModifier, Outcome::records, " ", 1},
        // Print and the function keys stand alone; Print takes any modifiers
        // (Alt+Print arrives as SysReq).
        {Qt::Key_Print, Qt::NoModifier, Outcome::records, "print", 0},
        {Qt::Key_Print, Qt::ShiftModifier, Outcome::records, "print", 4},
        {Qt::Key_Print, Qt::ControlModifier, Outcome::records, "print", 1},
        {Qt::Key_SysReq, Qt::AltModifier, Outcome::records, "print", 2},
        {Qt::Key_Print, Qt::MetaModifier | Qt::ShiftModifier, Outcome::records, "print", 12},
        {Qt::Key_F1, Qt::NoModifier, Outcome::records, "f1", 0},
        {Qt::Key_F12, Qt::NoModifier, Outcome::records, "f12", 0},
        {Qt::Key_F12, Qt::MetaModifier, Outcome::records, "f12", 8},
        {Qt::Key_F24, Qt::NoModifier, Outcome::records, "f24", 0},
        {Qt::Key_A, Qt::NoModifier, Outcome::refuses},
        {Qt::Key_7, Qt::NoModifier, Outcome::refuses},
        {Qt::Key_Left, Qt::NoModifier, Outcome::refuses},
        {Qt::Key_A, Qt::KeypadModifier, Outcome::refuses},
        {Qt::Key_Escape, Qt::NoModifier, Outcome::cancels},
        {Qt::Key_Escape, Qt::ShiftModifier | Qt::ControlModifier, Outcome::cancels},
        {Qt::Key_Shift, Qt::ShiftModifier, Outcome::ignores},
        {Qt::Key_Meta, Qt::MetaModifier, Outcome::ignores},
        {Qt::Key_Alt, Qt::AltModifier, Outcome::ignores},
        {Qt::Key_Control, Qt::ControlModifier, Outcome::ignores},
        {Qt::Key_CapsLock, Qt::NoModifier, Outcome::ignores},
    };
    QSignalSpy refusals(catcher, &HotkeyKeyCatcher::refused);
    for (const Case &c : cases) {
        recorded.reset();
        // Both counters run on through the whole table, so each case compares with the value just
        // before its own key press.
        const int cancelsBefore = cancels;
        const auto refusedBefore = refusals.size();
        // The event goes straight to the catcher with the given key and modifiers. No keyboard
        // layout takes part, so the table can name keys such as Backtab or SysReq directly.
        QTest::keyClick(catcher, c.key, c.mods);
        const std::string label = QKeySequence(c.key | c.mods).toString().toStdString();
        switch (c.outcome) {
        case Outcome::records:
            // Stops the test on failure, because the next two lines dereference the optional.
            ASSERT_TRUE(recorded) << label;
            EXPECT_EQ(recorded->first, c.name) << label;
            EXPECT_EQ(recorded->second, c.bits) << label;
            EXPECT_EQ(refusals.size(), refusedBefore) << label;
            break;
        case Outcome::refuses:
            EXPECT_FALSE(recorded) << label;
            EXPECT_EQ(refusals.size(), refusedBefore + 1) << label;
            break;
        case Outcome::cancels:
            EXPECT_FALSE(recorded) << label;
            EXPECT_EQ(cancels, cancelsBefore + 1) << label;
            break;
        // A combination starts with the presses of its modifiers, so those must pass silently; a
        // refusal here would appear before the user reaches the actual key.
        case Outcome::ignores:
            EXPECT_FALSE(recorded) << label;
            EXPECT_EQ(refusals.size(), refusedBefore) << label;
            break;
        }
        if (c.outcome != Outcome::cancels) {
            EXPECT_EQ(cancels, cancelsBefore) << label;
        }
    }
    // No window shortcut ran and the focus never left the recorder.
    EXPECT_EQ(shortcutsFired, 0);
    // Qt normally moves the focus on Tab and Backtab, both of which were pressed in the table.
    EXPECT_TRUE(catcher->hasFocus());
}

TEST_F(RecorderWindow, RealKeyboardRecordsTheUnshiftedKey)
{
    XTestKeyboard kb;
    ASSERT_TRUE(kb.ok());
    // Keys sent through the X server go to whichever window has the input focus, so being exposed
    // is not enough here.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), statewait::untilItHolds()));
    struct Case {
        const char *key;
        int mods;
        const char *name;
    };
    // Shift+Super+1 types "!" but records the key's own "1"; Ctrl+Q records
    // instead of running the window's Ctrl+Q.
    const std::vector<Case> cases{{"1", 12, "1"}, {"q", 1, "q"}, {"left", 3, "left"}, {"=", 5, "="}};
    // In the last row 5 is Ctrl+Shift, which types "+" on a US layout, while the recorded name has
    // to stay "=".
    for (const Case &c : cases) {
        recorded.reset();
        kb.click(kb.keyCode(c.key), HotkeyModifiers(c.mods));
        // The key travels through the X server and arrives later as an event, so the test runs the
        // event loop until the callback has fired.
        ASSERT_TRUE(QTest::qWaitFor([this] { return recorded.has_value(); }, statewait::untilItHolds())) << c.key;
        EXPECT_EQ(recorded->first, c.name);
        EXPECT_EQ(recorded->second, c.mods) << c.key;
    }
    EXPECT_EQ(shortcutsFired, 0);
}

TEST_F(RecorderWindow, RealKeyboardRecordsPrintAndFunctionKeys)
{
    XTestKeyboard kb;
    ASSERT_TRUE(kb.ok());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), statewait::untilItHolds()));
    QSignalSpy refusals(catcher, &HotkeyKeyCatcher::refused);
    // There is no column for the expected name: these keys must be recorded under the same name
    // that looks up their key code.
    struct Case {
        const char *key;
        int mods;
    };
    // The keys Linux users press for screenshots, as the keyboard sends them.
    const std::vector<Case> cases{{"print", 0}, {"print", 4}, {"print", 1}, {"print", 2},
                                  {"print", 8}, {"f12", 0},   {"f12", 8},   {"f1", 0}};
    for (const Case &c : cases) {
        recorded.reset();
        const xcb_keycode_t code = kb.keyCode(c.key);
        // Zero is not a valid X key code, so a key without one ends the test before anything is
        // pressed.
        ASSERT_NE(code, 0) << c.key;
        kb.click(code, HotkeyModifiers(c.mods));
        ASSERT_TRUE(QTest::qWaitFor([this] { return recorded.has_value(); }, statewait::untilItHolds())) << c.key << " " << c.mods;
        EXPECT_EQ(recorded->first, c.key);
        EXPECT_EQ(recorded->second, c.mods) << c.key;
    }
    // Print, F12 and F1 are also pressed with no modifier at all, the situation in which an
    // ordinary key is refused.
    EXPECT_EQ(refusals.size(), 0);
    EXPECT_EQ(shortcutsFired, 0);
}
