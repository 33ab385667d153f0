/*
 * Checks the numbered help sheet and the object that closes an open sheet before the app ends. The
 * sheet tests build real widgets and find their parts by object name. The quitter tests replace
 * its four callbacks with counters and a queue held in Harness, so the retry chain runs without
 * real time: quit() asks whether a sheet is open, and runAll() then plays the queued steps in
 * order.
 */
#include "common/QtPrinters.h"
#include "common/StateWait.h"
#include "settings/SectionHelpSheet.h"
#include "settings/SheetClosingQuitter.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <deque>

namespace {

TEST(SectionHelpSheet, SizesAndNumberedTopics)
{
    // The height is 120 plus 72 a topic, capped at 520: three topics give 120 + 216 = 336, while
    // six would give 552 and are cut to 520.
    EXPECT_EQ(SectionHelpSheet::sheetSize(3), QSize(460, 336));
    EXPECT_EQ(SectionHelpSheet::sheetSize(4), QSize(460, 408));
    EXPECT_EQ(SectionHelpSheet::sheetSize(5), QSize(460, 480));
    EXPECT_EQ(SectionHelpSheet::sheetSize(6), QSize(460, 520));
    EXPECT_EQ(SectionHelpSheet::sheetSize(9), QSize(460, 520));

    SectionHelpSheet sheet("How Settings work", settingsHelpTopics(), "settingsHelpSheet", "settingsHelpDone");
    EXPECT_EQ(sheet.objectName(), "settingsHelpSheet");
    EXPECT_EQ(sheet.size(), QSize(460, 336));
    QStringList headings;
    for (auto *label : sheet.findChildren<QLabel *>()) headings << label->text();
    EXPECT_TRUE(headings.contains("1. Save locations"));
    EXPECT_TRUE(headings.contains("2. Hotkeys"));
    EXPECT_TRUE(headings.contains("3. Updates & legal"));
    EXPECT_TRUE(sheet.findChild<QPushButton *>("settingsHelpDone"));

    SectionHelpButton button("historyHelpButton");
    EXPECT_EQ(button.text(), "Help");
    EXPECT_EQ(button.accessibleName(), "Help");
    EXPECT_EQ(button.toolTip(), "Open a short guide for this screen");
}

TEST(SectionHelpSheet, ReturnAndDoneClose)
{
    for (bool useReturn : {true, false}) {
        SectionHelpSheet sheet("How History works", {{"A", "a"}}, "historyHelpSheet", "historyHelpDone");
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet, statewait::untilItHolds()));
        if (useReturn) QTest::keyClick(&sheet, Qt::Key_Return);
        else sheet.findChild<QPushButton *>("historyHelpDone")->click();
        EXPECT_FALSE(sheet.isVisible());
        EXPECT_EQ(sheet.result(), QDialog::Accepted);
    }
}

// A hand-driven clock: scheduled steps run only when the test says so.
struct Harness {
    int checks = 0, closes = 0, terminates = 0, schedules = 0;
    int sheetGoneAfterChecks = -1;  // -1: never
    std::deque<std::function<void()>> pending;
    std::shared_ptr<SheetClosingQuitter> quitter = std::make_shared<SheetClosingQuitter>(
        [this] {
            ++checks;
            // Check number n still sees the sheet while n is at most the limit: with 1, the first
            // check says open and the second says gone.
            return sheetGoneAfterChecks < 0 || checks <= sheetGoneAfterChecks;
        },
        [this] { ++closes; }, [this] { ++terminates; },
        [this](double delay, std::function<void()> step) {
            EXPECT_DOUBLE_EQ(delay, 0.05);
            ++schedules;
            pending.push_back(std::move(step));
        });
    void runAll()
    {
        while (!pending.empty()) {
            // The step leaves the queue before it runs, because it may push its successor onto the
            // same deque.
            auto step = std::move(pending.front());
            pending.pop_front();
            step();
        }
    }
};

TEST(SheetClosingQuitter, Timetable)
{
    Harness none;
    none.sheetGoneAfterChecks = 0;
    none.quitter->quit();
    EXPECT_EQ(none.closes, 1);
    EXPECT_EQ(none.terminates, 1) << "terminated before quit returns";
    EXPECT_EQ(none.schedules, 0);

    Harness closes;
    // quit() finds the sheet open and schedules one step; that step makes the second check, finds
    // the sheet gone and terminates.
    closes.sheetGoneAfterChecks = 1;
    closes.quitter->quit();
    EXPECT_EQ(closes.terminates, 0);
    closes.runAll();
    EXPECT_EQ(closes.schedules, 1);
    EXPECT_EQ(closes.terminates, 1);

    Harness stuck;
    stuck.quitter->quit();
    stuck.runAll();
    // Twenty delays of 0.05 add up to 1.0: quit() queues the first step, steps 1 to 19 ask and
    // queue another, and step 20 terminates regardless.
    EXPECT_EQ(stuck.schedules, 20);
    EXPECT_EQ(stuck.checks, 20) << "once in quit, 19 in the steps; the last step doesn't ask";
    EXPECT_EQ(stuck.closes, 1);
    EXPECT_EQ(stuck.terminates, 1);
}

}  // namespace
