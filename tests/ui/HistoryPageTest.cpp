// The History page: rows, filter and selection, the delete rules and the
// confirmation, with files moved to the real Trash.
#include "UiFixture.h"
#include "app/pages/HistoryRow.h"
#include "app/pages/HistoryList.h"
#include "app/pages/HistoryView.h"
#include "settings/SegmentedPicker.h"

#include <QScrollBar>
#include <QTest>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>

// Drives the History page with stored entries: a test writes the history, starts an AppState that
// reads it, shows a HistoryView on that state and then checks rows, labels and state after clicks,
// keys or direct calls. The history has to be written before the state exists, because the state
// loads it on a worker and hands it back through the event loop. Effects that arrive through that
// loop are awaited with pumpUntil, while the others are checked right after the call. The helpers
// find rows by file name, press filter buttons and read a row's labels.
class HistoryPageTest : public UiFixture {
protected:
    // Searches only the rows the view has built, so in a long history an entry far out of view
    // gives null. Callers use the result without a check, which holds while the few entries of a
    // test are all built and pass the filter. With duplicate names the first row wins.
    HistoryRow *rowNamed(HistoryView &view, const QString &name)
    {
        for (HistoryRow *row : view.rows())
            if (row->item().fileName == name) return row;
        return nullptr;
    }
    // Clicks the picker's own button, so the change takes the same path as a user's click. Index 0
    // shows everything, 1 the screenshots and 2 the recordings.
    static void chooseFilter(HistoryView &view, int index)
    {
        find<SegmentedPicker>(&view, "historyFilter")->button(index)->click();
    }
    // The "·" separators are labels of the same name and count as entries: kind, size and date
    // give five strings, not three.
    static QStringList facts(HistoryRow *row)
    {
        QStringList out;
        for (QLabel *l : row->findChildren<QLabel *>("historyRowFact")) out << l->text();
        return out;
    }
};

TEST_F(HistoryPageTest, RowsReadKindSizeDurationAndDate)
{
    // The last entry written is the newest. Odd.png has a zero width and a duration although it is
    // a screenshot, and Edited.png has a width but no height and names a source: both are records
    // with incomplete or unsuitable facts.
    writeHistory({{"A.png", CaptureKind::screenshot, 1920, 1080},
                  {"Clip.mp4", CaptureKind::recording, 1280, 720, 12.34},
                  {"Odd.png", CaptureKind::screenshot, 0, 1080, 3.0},
                  {"Edited.png", CaptureKind::screenshot, 10, std::nullopt, std::nullopt, QString("Shot.png")}});
    auto state = makeStarted();
    HistoryView view(*state);
    view.show();
    ASSERT_EQ(view.rows().size(), 4);
    EXPECT_EQ(view.rows().first()->item().fileName, "Edited.png");  // newest first

    HistoryRow *a = rowNamed(view, "A.png");
    // The expected date comes from the row's own formatter, so comparing facts proves only that
    // the date is placed right. Its form is checked separately by the pattern further down.
    const QString date = HistoryRow::dateText(a->item().createdAt);
    EXPECT_EQ(facts(a), (QStringList{"Screenshot", "·", "1920×1080", "·", date}));
    EXPECT_EQ(a->openButton()->accessibleDescription(), "Opens quick actions");
    HistoryRow *clip = rowNamed(view, "Clip.mp4");
    // The first six strings stop before the date. The stored 12.34 seconds are shown with one
    // decimal, as 12.3.
    EXPECT_EQ(facts(clip).mid(0, 6), (QStringList{"Recording", "·", "1280×720", "·", "12.3s", "·"}));
    EXPECT_EQ(HistoryRow::accessibilitySummary(clip->item(), false), "Recording, 12.3 seconds");
    EXPECT_EQ(HistoryRow::accessibilitySummary(clip->item(), true), "Recording, selected, 12.3 seconds");
    // Three strings are the kind, one separator and the date. The width of 0 suppresses the whole
    // size although the height is 1080, and the 3.0 seconds are left out because the kind is
    // screenshot.
    EXPECT_EQ(facts(rowNamed(view, "Odd.png")).size(), 3);  // no size, no duration for a screenshot
    HistoryRow *edited = rowNamed(view, "Edited.png");
    ASSERT_NE(edited->findChild<QLabel *>("historyEditedBadge"), nullptr);
    EXPECT_EQ(text(edited, "historySourceLabel"), "From Shot.png");
    // Accepts for example "Mar 5, 2025 at 3:07 PM". Hour and minute may be parted by a colon or a
    // dot, and whatever follows the minutes must hold no digit, so both 12-hour and 24-hour forms
    // pass.
    EXPECT_TRUE(QRegularExpression("^[A-Z][a-z]{2} \\d{1,2}, \\d{4} at \\d{1,2}[:.]\\d{2}\\D*$").match(date).hasMatch()) << date.toStdString();

    std::unique_ptr<QMenu> menu(clip->buildContextMenu(nullptr));
    QStringList items;
    for (QAction *act : menu->actions()) items << act->text();
    EXPECT_EQ(items.first(), "Select");
    EXPECT_TRUE(items.contains("Show in Folder"));
    EXPECT_TRUE(items.contains("Trim & Convert…"));
    EXPECT_EQ(items.last(), "Delete…");
}

TEST_F(HistoryPageTest, FilterSelectionAndCounts)
{
    const auto items = writeHistory({{"S1.png"}, {"R1.mp4", CaptureKind::recording}, {"S2.png"},
                                     {"S3.png"}, {"S4.png"}});
    auto state = makeStarted();
    HistoryView view(*state);
    view.show();
    EXPECT_EQ(text(&view, "historySelectionCount"), "5 items");
    auto id = [&](const QString &name) { return rowNamed(view, name)->item().id; };
    view.toggleSelection(id("S1.png"));
    view.toggleSelection(id("S2.png"));
    view.toggleSelection(id("R1.mp4"));
    EXPECT_EQ(text(&view, "historySelectionCount"), "3 selected");
    // Hiding the recordings drops R1.mp4 from the selection, taking it from 3 to 2. Going back to
    // all kinds must not bring it back, or a later delete could include an item the user had lost
    // sight of.
    chooseFilter(view, 1);
    EXPECT_EQ(view.selectedIDs().size(), 2);
    chooseFilter(view, 0);
    EXPECT_EQ(view.selectedIDs().size(), 2);

    // With 2 of 5 selected the toggle completes the selection; it clears only when everything is
    // already selected, which is the second call.
    view.toggleSelectAll();
    EXPECT_EQ(view.selectedIDs().size(), 5);
    EXPECT_TRUE(find<QPushButton>(&view, "historySelectAll")->text().contains("Deselect All"));
    view.toggleSelectAll();
    EXPECT_TRUE(view.selectedIDs().isEmpty());

    // Recordings only, none selected: one visible item still reads "1 items".
    chooseFilter(view, 2);
    EXPECT_EQ(text(&view, "historySelectionCount"), "1 items");
    EXPECT_FALSE(find<QPushButton>(&view, "historyDeleteSelected")->isEnabled());

    state->setLastCaptureNotice(QStringLiteral("<i>note</i>"));
    EXPECT_TRUE(find(&view, "historyNotice")->isVisible());
    EXPECT_EQ(text(&view, "historyNoticeText"), "<i>note</i>");
    // Dismissing clears the notice in the shared state, and the bar hides as a result, without an
    // event loop pass in between.
    click(&view, "historyNoticeDismiss");
    EXPECT_FALSE(state->lastCaptureNotice());
    EXPECT_FALSE(find(&view, "historyNotice")->isVisible());
}

TEST_F(HistoryPageTest, AnEmptyHistoryOpensOnTheEmptyState)
{
    auto state = makeStarted();
    HistoryView view(*state);
    view.show();
    EXPECT_TRUE(find(&view, "historyEmpty")->isVisible());
    EXPECT_FALSE(find(&view, "historyList")->isVisible());
    EXPECT_FALSE(find(&view, "historySelectionBar")->isVisible());
    // The delete shortcut with no rows, no selection and no focused row must not raise a
    // confirmation.
    QTest::keyClick(&view, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_FALSE(view.confirm());
}

TEST_F(HistoryPageTest, AHistoryStillBeingReadIsNotCalledEmpty)
{
    writeHistory({{"S1.png"}, {"S2.png"}});
    // The state is built directly, with no event loop run before the first checks; waiting for the
    // load here would skip the very phase under test.
    auto state = std::make_unique<AppState>(dependencies());
    HistoryView view(*state);
    view.show();
    // The file is read on a worker and handed back through the event loop,
    // which has not run yet.
    ASSERT_FALSE(state->historyFlows().isLoaded());
    EXPECT_TRUE(find(&view, "historyLoading")->isVisible());
    EXPECT_FALSE(find(&view, "historyEmpty")->isVisible());
    ASSERT_TRUE(pumpUntil([&] { return state->historyFlows().isLoaded(); }));
    EXPECT_EQ(view.rows().size(), 2);
    EXPECT_TRUE(find(&view, "historyList")->isVisible());
    EXPECT_FALSE(find(&view, "historyLoading")->isVisible());
}

TEST_F(HistoryPageTest, ALongHistoryListsItsNewestEntriesWhileTheRestIsRead)
{
    // On a volume that isn't there: no clean-up may drop the entries.
    HistoryStore store;
    QStringList names;
    // Entry n is n × 10 seconds older than the first, so Shot 2999 lies 29,990 seconds behind Shot
    // 0. Starting a minute in the past keeps every date out of the future. The names are therefore
    // collected newest first, the order the rows are compared with later.
    const QDateTime newest = QDateTime::currentDateTimeUtc().addSecs(-60);
    for (int n = 0; n < 3000; ++n) {
        names << QStringLiteral("Shot %1.png").arg(n);
        store.items << HistoryItem{QUuid::createUuid(), CaptureKind::screenshot, newest.addSecs(-n * 10), names.last(),
                                   "/media/unplugged/" + names.last(), 16, 12, std::nullopt, std::nullopt};
    }
    QDir().mkpath(path("library"));
    QFile file(path("library/history.json"));
    // The file must be closed before the state is created, so that buffered data has reached the
    // disk when the worker reads it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(*HistoryStore::encode(store)) > 0);
    file.close();

    auto state = std::make_unique<AppState>(dependencies());
    HistoryView view(*state);
    view.resize(700, 900);
    view.show();
    struct Seen {
        bool loaded;
        bool listShown;
        QStringList rows;
        QString count;
    };
    // Stays empty if the signal never comes, which the assertion after the wait tells apart from a
    // signal that came with no rows.
    std::optional<Seen> whileReading;
    // Connected before the event loop runs, or the signal could be missed. The slot copies names
    // and texts instead of keeping row pointers, since the page has moved on by the time they are
    // checked.
    QObject::connect(&state->historyFlows(), &HistoryFlows::newestRead, &view, [&] {
        QStringList rows;
        for (HistoryRow *row : view.rows()) rows << row->item().fileName;
        whileReading = Seen{state->historyFlows().isLoaded(), find(&view, "historyList")->isVisible(), rows,
                            text(&view, "historySelectionCount")};
    });
    ASSERT_TRUE(pumpUntil([&] { return state->historyFlows().isLoaded(); }));

    // The first screenful came before the rest, newest first, and the page
    // didn't count what it had not read yet.
    ASSERT_TRUE(whileReading);
    EXPECT_FALSE(whileReading->loaded);
    EXPECT_TRUE(whileReading->listShown);
    ASSERT_FALSE(whileReading->rows.isEmpty());
    // Compares only as many names as there were rows, so the test fixes the order and the starting
    // point but not how many rows fit the window.
    EXPECT_EQ(whileReading->rows, names.mid(0, whileReading->rows.size()));
    EXPECT_EQ(whileReading->count, "Loading history…");

    // Then all of it, the oldest at the end of the list.
    EXPECT_EQ(text(&view, "historySelectionCount"), "3000 items");
    EXPECT_EQ(view.rows().first()->item().fileName, "Shot 0.png");
    HistoryList *list = view.list();
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    EXPECT_EQ(view.rows().last()->item().fileName, "Shot 2999.png");
    EXPECT_LT(view.rows().size(), 40);
}

TEST_F(HistoryPageTest, EmptyStateWithoutMatchingItems)
{
    writeHistory({{"S1.png"}});
    auto state = makeStarted();
    HistoryView view(*state);
    view.show();
    // The history still holds a screenshot here; the empty state depends on what passes the
    // filter, not on what is stored.
    view.setFilter(CaptureKind::recording);
    EXPECT_TRUE(find(&view, "historyEmpty")->isVisible());
    EXPECT_EQ(text(&view, "historyEmptyTitle"), "No captures yet");
    EXPECT_FALSE(find(&view, "historySelectionBar")->isVisible());
}

TEST_F(HistoryPageTest, DeleteKeyRulesAndConfirmationTitles)
{
    writeHistory({{"A.png"}, {"B.png"}, {"C.png"}});
    auto state = makeStarted();
    HistoryView view(*state);
    view.show();
    auto id = [&](const QString &name) { return rowNamed(view, name)->item().id; };

    // Nothing selected, focus on A: a single confirmation for A.
    view.setFocusedRowID(id("A.png"));
    view.handleDeleteCommand();
    ASSERT_TRUE(view.confirmationAlert());
    EXPECT_EQ(view.confirmationAlert()->text(), "Delete “A.png”?");
    EXPECT_NE(view.confirmationAlert()->findChild<QPushButton *>("historyDeleteConfirm"), nullptr);
    // While it is up, the delete command does nothing.
    view.toggleSelection(id("B.png"));
    view.handleDeleteCommand();
    // B is selected by now, so a command that took effect would have replaced this with a bulk
    // confirmation. Still being single shows that the one for A was kept.
    EXPECT_TRUE(view.confirm()->isSingle());
    view.confirmationAlert()->findChild<QPushButton *>("historyDeleteCancel")->click();
    // The next delete command would be ignored while the confirmation is up, so its end has to be
    // awaited first.
    ASSERT_TRUE(pumpUntil([&] { return !view.confirm(); }));

    // B selected, focus on A: the selection wins.
    view.handleDeleteCommand();
    ASSERT_TRUE(view.confirm());
    EXPECT_EQ(view.confirmationAlert()->text(), "Delete 1 selected item?");
    // A selection uses the bulk confirmation and its own button name even for one item, unless
    // that item is also the focused row.
    auto *bulk = view.confirmationAlert()->findChild<QPushButton *>("historyBulkDeleteConfirm");
    ASSERT_NE(bulk, nullptr);
    EXPECT_EQ(bulk->text(), "Delete 1");
    view.cancelConfirmation();

    // Only A selected with focus on A: single.
    view.toggleSelection(id("B.png"));
    view.toggleSelection(id("A.png"));
    view.handleDeleteCommand();
    EXPECT_TRUE(view.confirm()->isSingle());
    view.cancelConfirmation();

    // A focus that is no visible row counts as none.
    view.toggleSelection(id("A.png"));
    // Toggling A off has left the selection empty, and a fresh random ID matches no row, so the
    // command has no target.
    view.setFocusedRowID(QUuid::createUuid());
    view.handleDeleteCommand();
    EXPECT_FALSE(view.confirm());
    EXPECT_EQ(HistoryDeleteConfirmation::title(HistoryConfirm::bulk({QUuid::createUuid(), QUuid::createUuid(),
                                                                      QUuid::createUuid()})),
              "Delete 3 selected items?");
}

TEST_F(HistoryPageTest, ConfirmedBulkDeleteMovesFilesToTheTrash)
{
    const auto items = writeHistory({{"A.png"}, {"B.png"}, {"C.png"}});
    auto deps = dependencies();
    deps.trash = {};  // the desktop's Trash under this test's data folder
    QDir().mkpath(path("data"));
    AppState state(std::move(deps));
    ASSERT_TRUE(pumpUntil([&] { return state.servicesStarted() && state.historyFlows().isLoaded(); }));
    HistoryView view(state);
    view.show();
    auto id = [&](const QString &name) { return rowNamed(view, name)->item().id; };
    // Copied before the delete, as the row can't be asked for it afterwards.
    const QString fileA = *rowNamed(view, "A.png")->item().fileURL;
    view.toggleSelection(id("A.png"));
    view.toggleSelection(id("B.png"));
    click(&view, "historyDeleteSelected");
    ASSERT_TRUE(view.confirm());
    EXPECT_EQ(view.confirmationAlert()->text(), "Delete 2 selected items?");
    view.confirmationAlert()->findChild<QPushButton *>("historyBulkDeleteConfirm")->click();
    // If the wait runs out, the item count, notice and error show whether the move was refused or
    // the page failed to follow.
    ASSERT_TRUE(pumpUntil([&] { return view.rows().size() == 1; }))
        << state.history().items.size() << " " << state.lastCaptureNotice().value_or("-").toStdString() << " "
        << state.lastCaptureError().value_or("-").toStdString();
    EXPECT_TRUE(view.selectedIDs().isEmpty());
    EXPECT_EQ(state.lastCaptureNotice(), "Moved 2 items to the Trash.");
    EXPECT_EQ(text(&view, "historyNoticeText"), "Moved 2 items to the Trash.");
    EXPECT_FALSE(QFile::exists(fileA));
    // The desktop's Trash keeps the file itself under files and a .trashinfo record of the same
    // name under info; both have to be there for the item to be restorable.
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash";
    EXPECT_TRUE(QFile::exists(trash + "/files/A.png")) << trash.toStdString();
    EXPECT_TRUE(QFile::exists(trash + "/files/B.png"));
    EXPECT_TRUE(QFile::exists(trash + "/info/A.png.trashinfo"));

    // One item through its row menu: no notice.
    state.setLastCaptureNotice(std::nullopt);
    view.requestDelete(view.rows().first()->item());
    EXPECT_EQ(view.confirmationAlert()->text(), "Delete “C.png”?");
    view.performConfirmedDelete();
    ASSERT_TRUE(pumpUntil([&] { return find(&view, "historyEmpty")->isVisible(); }));
    EXPECT_FALSE(state.lastCaptureNotice());
}

TEST_F(HistoryPageTest, OpenAsksForAFileAndARecordingOpensTheClipEditor)
{
    writeHistory({{"Clip.mp4", CaptureKind::recording}, {"Timed.mp4", CaptureKind::recording, 640, 480, 4.5}});
    auto state = makeStarted();
    HistoryView view(*state);
    view.show();
    click(&view, "historyOpenMedia");
    ASSERT_EQ(fileChooser->requests.size(), 1u);  // cancelled: nothing else happens
    EXPECT_EQ(state->history().items.size(), 2);

    // No duration stored: one second at 30 frames per second.
    view.open(rowNamed(view, "Clip.mp4")->item());
    ASSERT_TRUE(pumpUntil([&] { return state->clipSessionSource().has_value(); }));
    EXPECT_TRUE(state->clipSessionSource()->endsWith("/Clip.mp4"));
    EXPECT_EQ(state->clipSessionFrameRate(), 30);
    EXPECT_EQ(state->clipSessionDuration(), 1.0);
    view.open(rowNamed(view, "Timed.mp4")->item());
    // Waits for the new duration, because the source already has a value from the first clip and
    // would end the wait at once.
    ASSERT_TRUE(pumpUntil([&] { return state->clipSessionDuration() == 4.5; }));

    // No screenshots are stored, so this filter brings up the empty state, whose separate open
    // button must reach the same file chooser.
    view.setFilter(CaptureKind::screenshot);
    click(&view, "historyOpenMediaEmpty");
    EXPECT_EQ(fileChooser->requests.size(), 2u);
}

TEST_F(HistoryPageTest, ALongHistoryBuildsOnlyTheRowsNearTheViewAndKeepsFocusOrder)
{
    std::vector<Entry> entries;
    for (int i = 0; i < 1500; ++i) {
        if (i % 7 == 3)  // rows of another shape among them
            entries.push_back({QStringLiteral("Clip %1.mp4").arg(i, 4, 10, QChar('0')), CaptureKind::recording,
                               std::nullopt, std::nullopt, i * 0.5});
        else
            entries.push_back({QStringLiteral("Shot %1.png").arg(i, 4, 10, QChar('0')), CaptureKind::screenshot, 8, 6});
    }
    // 700 is divisible by 7, so this is a screenshot, and the source line makes its row taller.
    // Entries 0 and 1499 are screenshots as well, which is why both ends of the list are expected
    // to be named "Shot".
    entries[700].source = QStringLiteral("Original.png");  // one taller row among them
    writeHistory(entries);
    auto state = makeStarted();
    HistoryView view(*state);
    view.resize(1080, 720);
    view.show();
    // Keyboard focus goes only to widgets in the active window; without this the focus and Tab
    // checks below would have nothing to act on.
    QApplication::setActiveWindow(&view);
    HistoryList *list = view.list();
    // Taken before any scrolling, as the measure for later: scrolling through 1500 entries must
    // not pile up rows.
    const int bounded = view.rows().size();
    ASSERT_GT(bounded, 3);
    EXPECT_LT(bounded, 40);
    EXPECT_EQ(view.rows().first()->item().fileName, "Shot 1499.png");

    // Everything selected first: rows made later must show it.
    view.toggleSelectAll();
    HistoryRow *top = view.rows().first();
    top->openButton()->setFocus();
    ASSERT_TRUE(pumpUntil([&] { return view.focusedRowID() == top->item().id; }));

    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    HistoryRow *last = view.rows().last();
    EXPECT_EQ(last->item().fileName, "Shot 0000.png");
    EXPECT_TRUE(last->isSelected());
    EXPECT_TRUE(list->viewport()->rect().contains(last->geometry())) << last->geometry().y();
    // Rows reused for other entries read as their new entry.
    for (HistoryRow *row : view.rows()) {
        EXPECT_EQ(row->findChild<QLabel *>("historyRowName")->toolTip(), row->item().fileName);
        EXPECT_EQ(facts(row), HistoryRow::factTexts(row->item())) << row->item().fileName.toStdString();
        EXPECT_EQ(row->property("itemID").toString(), row->item().id.toString(QUuid::WithoutBraces));
    }
    // The focused row stays while it is out of view, so focus keeps its entry.
    EXPECT_EQ(view.rows().first(), top);
    EXPECT_EQ(view.focusedRowID(), top->item().id);
    // The one extra row allowed is the focused one, kept although it is scrolled out of view.
    EXPECT_LE(view.rows().size(), bounded + 1);

    // The taller row is placed by its own height: no overlap with its neighbours.
    list->ensureVisible(list->items()[1500 - 1 - 700].id);
    QCoreApplication::processEvents();
    const QList<HistoryRow *> around = view.rows();
    // Row 0 is expected to be the kept focused row, which lies far from the others, so comparing
    // starts with rows 1 and 2. The strict comparison still lets rows touch: a row at y 0 with
    // height 50 has its bottom at 49, and the next may begin at 50.
    for (qsizetype i = 2; i < around.size(); ++i)
        if (around[i - 1] != top) {
            EXPECT_LT(around[i - 1]->geometry().bottom(), around[i]->geometry().top());
        }

    // Tab walks the rows in list order, and the list follows focus.
    HistoryRow *middle = around[around.size() / 2];
    middle->openButton()->setFocus();
    // With fewer than about 40 rows built at once, 30 steps from the middle run past those present
    // at the start, so the list has to scroll and build more on the way.
    for (int step = 0; step < 30; ++step) {
        const qsizetype at = view.rows().indexOf(middle);
        ASSERT_GE(at, 0);
        // The following row must exist before Tab is pressed, or focus would have nowhere to go
        // inside the list. Past the end, value() gives null instead of reading out of range.
        HistoryRow *next = view.rows().value(at + 1);
        ASSERT_NE(next, nullptr);
        // Each row takes two Tab stops, first its checkbox and then its open button, so a step
        // starts and ends on an open button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), next->checkboxButton()) << step;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), next->openButton()) << step;
        EXPECT_TRUE(list->viewport()->rect().contains(next->geometry())) << step;
        middle = next;
    }
}

TEST_F(HistoryPageTest, ErrorsShowBesideNoticesUntilDismissed)
{
    writeHistory({{"S1.png"}});
    auto state = makeStarted();
    HistoryView view(*state);
    view.show();
    EXPECT_FALSE(find(&view, "historyError")->isVisible());

    // A refusal published by any flow: shown literally, apart from a notice.
    const QString refusal = QStringLiteral("Couldn’t save the capture: the disk is full. <b>Free some space</b>.");
    state->setLastCaptureError(refusal);
    // Set after the error to show that a notice doesn't replace it. Both bars must appear without
    // an event loop pass.
    state->setLastCaptureNotice(QStringLiteral("Moved 2 items to the Trash."));
    EXPECT_TRUE(find(&view, "historyError")->isVisible());
    EXPECT_EQ(text(&view, "historyErrorText"), refusal);
    EXPECT_EQ(find<QLabel>(&view, "historyErrorText")->textFormat(), Qt::PlainText);
    EXPECT_EQ(find(&view, "historyError")->palette().color(QPalette::Window), HistoryView::errorBarColor());
    EXPECT_TRUE(find(&view, "historyNotice")->isVisible());

    // Dismissing the error leaves the notice, and clears it for every page.
    click(&view, "historyErrorDismiss");
    EXPECT_FALSE(state->lastCaptureError());
    EXPECT_FALSE(find(&view, "historyError")->isVisible());
    EXPECT_TRUE(find(&view, "historyNotice")->isVisible());

    // A flow clearing its error hides the bar too.
    state->setLastCaptureError(QStringLiteral("That window closed before Vellumark could capture it."));
    EXPECT_TRUE(find(&view, "historyError")->isVisible());
    state->setLastCaptureError(std::nullopt);
    EXPECT_FALSE(find(&view, "historyError")->isVisible());
}
