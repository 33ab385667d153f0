/*
 * Shows the settings view over test doubles and reads the Permissions and About tabs the way a
 * user would see them, through labels and buttons found by object name. The permission tests
 * change the fields of a probe double, let the tab read it again and compare the words, banners
 * and geometry that result. Answers arrive later than the request for them, so the tests pump
 * events until the state or a read counter has moved before they look. The About tests open the
 * legal, notices and help sheets and close them again by key or button. Widgets are looked up
 * afresh after an update, because rows can be replaced.
 */
#include "SettingsFixture.h"
#include "app/pages/settings/PermissionsTab.h"
#include "app/pages/settings/ThirdPartyNotices.h"
#include "app/pages/settings/SettingsWindow.h"
#include "common/QtPrinters.h"
#include "common/StateWait.h"
#include "grantwell/PermissionGuidanceBanner.h"
#include "settings/LegalDocumentSheet.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <atomic>
#include <QSignalSpy>

namespace {

// The lookups here count a widget only if isVisibleTo(view) holds, so one that exists but is
// hidden is treated as not shown, and the result doesn't depend on whether the window itself is on
// screen.
class PermissionsTabTest : public SettingsFixture {
protected:
    // Makes a new view on every call, so call it after the doubles and the coordinator are in
    // place. The tab belongs to the view: the reference dies with the next showView() or in
    // TearDown().
    PermissionsTab &showPermissions()
    {
        showView();
        view->selectTab(SettingsView::Tab::permissions);
        return *view->permissionsTab();
    }
    // The ids come in the order of the widget tree, and callers compare the list with its order:
    // screen recording before accessibility.
    QStringList bannerIDs() const
    {
        QStringList ids;
        for (auto *b : view->findChildren<PermissionGuidanceBanner *>())
            if (b->isVisibleTo(view.get())) ids << b->objectName();
        return ids;
    }
    // Gives an empty string for a missing row, a hidden row and a row without a word, so a
    // comparison with an expected word fails instead of crashing.
    QString statusWord(PermissionKind kind) const
    {
        QWidget *row = find("permission-" + rawValue(kind));
        if (!row || !row->isVisibleTo(view.get())) return {};
        auto *word = row->findChild<QLabel *>("permissionStatusWord");
        return word ? word->text() : QString();
    }
    // Waits until the tab has shown what the probe answers now.
    void awaitAnswer(PermissionsTab &tab)
    {
        // The same probe is read here directly, which gives the value that the tab's own read has
        // to bring into the state. If the state already holds that value, the wait ends without
        // showing that a new read took place; tests that need that watch refreshCount() and
        // isProbing(). A failed ASSERT leaves only this helper, not the calling test.
        const PermissionsService expected = PermissionsService::refresh(*probe);
        tab.refreshPermissionStatuses();
        ASSERT_TRUE(pumpUntil([&] { return state->permissions() == expected; }));
        // Replaced rows are deleted late, and until then a lookup by name could find the old one.
        settle();
    }
};

TEST_F(PermissionsTabTest, AMicrophoneNotYetAnsweredForIsNotDetermined)
{
    // The view comes up without the Permissions tab, so the starting state can be checked before
    // that tab is chosen.
    showView();
    // Nothing has answered yet: the coordinator's first state.
    ASSERT_EQ(state->permissions(), PermissionsService{});
    view->selectTab(SettingsView::Tab::permissions);
    // No events are pumped between choosing the tab and reading the words. Keep it so: a pump
    // could let the tab's first read replace the starting state.
    EXPECT_EQ(statusWord(PermissionKind::microphone), "not determined");
    EXPECT_EQ(statusWord(PermissionKind::camera), "not determined");
}

// A camera that can't be opened is refused; no camera at all is not.
TEST_F(PermissionsTabTest, TheCameraRowSaysWhetherACameraExists)
{
    PermissionsTab &tab = showPermissions();
    // Three of the four combinations are used; a camera that opens without existing is left out.
    // With opens false, exists alone decides between "can't be opened" and "no camera found".
    struct Case {
        bool opens, exists;
        const char *word;
    };
    for (const Case c : {Case{true, true, "found"}, Case{false, true, "can't be opened"}, Case{false, false, "no camera found"}}) {
        SCOPED_TRACE(c.word);
        probe->camera = c.opens;
        probe->cameraExists = c.exists;
        awaitAnswer(tab);
        EXPECT_EQ(statusWord(PermissionKind::camera), c.word);
    }
}

TEST_F(PermissionsTabTest, BannersFollowTheRequiredPermissions)
{
    // The banners are those of the failing checks, and looksGood is true just where that list is
    // empty. With screen true and accessibility false, one banner shows and the all-clear stays
    // away.
    struct Case {
        bool screen, accessibility;
        QStringList banners;
        bool looksGood;
    };
    const Case cases[] = {
        {true, false, {"permissionGuidance-accessibility"}, false},
        {true, true, {}, true},
        {false, false, {"permissionGuidance-screenRecording", "permissionGuidance-accessibility"}, false},
    };
    PermissionsTab &tab = showPermissions();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.banners.join(",").toStdString());
        probe->screen = c.screen;
        probe->accessibility = c.accessibility;
        awaitAnswer(tab);
        EXPECT_EQ(bannerIDs(), c.banners);
        // The all-clear may be absent or merely hidden; both count as not shown.
        EXPECT_EQ(find("settingsPermissionsOK") != nullptr && find("settingsPermissionsOK")->isVisibleTo(view.get()),
                  c.looksGood);
        EXPECT_EQ(statusWord(PermissionKind::accessibility), c.accessibility ? "found" : "not found");
        // No sound source: nothing was refused, none was found.
        EXPECT_EQ(statusWord(PermissionKind::microphone), "not found");
        const QString accessibilityText = textOf("settingsAccessibilityGranted");
        // Compared with the flag and not just expected true, so the sentence must also be missing
        // when the check fails.
        EXPECT_EQ(accessibilityText.startsWith("A window manager that supports EWMH is running"), c.accessibility);
    }
}

// At the window's own width with both checks failing: nothing is cut and
// nothing needs scrolling sideways.
TEST_F(PermissionsTabTest, FailedChecksFitTheWindowsDefaultWidth)
{
    // Set before the tab is shown, so its first read already finds both checks failing.
    probe->screen = probe->accessibility = false;
    PermissionsTab &tab = showPermissions();
    // The fixture shows the view at 560 by 640; only this resize brings it to the size under test.
    view->resize(SettingsWindow::kSize);
    awaitAnswer(tab);
    // Pending layout requests are carried out first, and then whatever they queued. Measured
    // earlier, the widgets could still have the geometry from before the resize or the new
    // banners.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    auto *scroll = tab.findChild<QScrollArea *>();
    ASSERT_TRUE(scroll);
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << "the tab scrolls sideways";
    // The viewport and the widgets have different parents, so both are mapped to global
    // coordinates before they are compared.
    const QRect viewport(scroll->viewport()->mapToGlobal(QPoint()), scroll->viewport()->size());
    auto onScreen = [](QWidget *w) { return QRect(w->mapToGlobal(QPoint()), w->size()); };
    int buttons = 0;
    // findChildren also returns hidden buttons. The visible ones are counted so that the loop
    // can't pass by checking nothing.
    for (auto *b : tab.findChildren<QPushButton *>("permissionGuidanceButton")) {
        if (!b->isVisibleTo(view.get())) continue;
        ++buttons;
        EXPECT_TRUE(viewport.contains(onScreen(b))) << "\"" << b->text().toStdString() << "\" is cut";
        // A button can lie wholly inside the viewport and still be squeezed narrower than its text
        // needs.
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
    }
    // One button for each of the two failing checks.
    EXPECT_EQ(buttons, 2);
    int words = 0;
    for (auto *w : tab.findChildren<QLabel *>("permissionStatusWord")) {
        if (!w->isVisibleTo(view.get())) continue;
        ++words;
        EXPECT_TRUE(viewport.contains(onScreen(w))) << w->text().toStdString() << " is cut";
        // A label cuts its text without changing its own rectangle, so its width is compared with
        // the width of the text.
        EXPECT_GE(w->width(), w->fontMetrics().horizontalAdvance(w->text())) << w->text().toStdString();
    }
    // One word each for the microphone, camera, screen recording and accessibility.
    EXPECT_EQ(words, 4);
}

TEST_F(PermissionsTabTest, RefreshRunsEverySecondOnlyWhileTheTabIsShownAndPublishesOnlyChanges)
{
    probe->screen = probe->accessibility = true;
    PermissionsTab &tab = showPermissions();
    EXPECT_TRUE(tab.isRefreshing());
    EXPECT_EQ(PermissionsTab::kRefreshIntervalMs, 1000);
    // The first answer must be in the state before the spy is attached, or its change would be
    // counted below.
    ASSERT_TRUE(pumpUntil([&] { return state->permissions().status(PermissionKind::screenRecording) == PermissionStatus::granted; }));

    QSignalSpy changes(state.get(), &AppState::changed);
    // Two further reads with unchanged answers take about two seconds at this interval. Events are
    // then run once more, so that a late change would still be counted.
    const int asked = tab.refreshCount();
    ASSERT_TRUE(pumpUntil([&] { return tab.refreshCount() >= asked + 2; })) << "ticks while shown";
    QCoreApplication::processEvents();
    EXPECT_EQ(changes.count(), 0) << "the same answers publish nothing";

    // The user grants something elsewhere: the next tick shows it.
    probe->microphone = true;
    // Settling on each try makes the lookup run after replaced rows have gone.
    ASSERT_TRUE(pumpUntil([&] {
        settle();
        return statusWord(PermissionKind::microphone) == "found";
    }));

    view->selectTab(SettingsView::Tab::general);
    EXPECT_FALSE(tab.isRefreshing());
    // The count is taken after the tab has stopped refreshing. Waiting for a condition can't show
    // that something doesn't happen, so a fixed 1000 + 300 = 1300 ms follows.
    const int hidden = tab.refreshCount();
    // A negative wait: longer than a tick, which would read them again.
    QTest::qWait(PermissionsTab::kRefreshIntervalMs + 300);
    EXPECT_EQ(tab.refreshCount(), hidden) << "no probing while the tab is off screen";
}

// Counts the desktop's screen-capture requests (they arrive on the probing worker).
class CountingScreenAccess : public FakeScreenAccess {
public:
    // Asking doesn't change granted, so the desktop keeps the answer that the test has set.
    bool request() override
    {
        ++requests;
        return granted;
    }
    // Atomic, because the worker adds to it while the test's thread reads it.
    std::atomic<int> requests = 0;
};

TEST_F(PermissionsTabTest, RequestAsksTheDesktopOnlyWhileScreenReadingIsMissing)
{
    auto access = std::make_shared<CountingScreenAccess>();
    screenAccess = access;
    // The coordinator from SetUp() was made with the earlier access object, so a new one is needed
    // after screenAccess is set. No view exists yet that could still refer to the old one.
    state = makeStarted();
    PermissionsTab &tab = showPermissions();
    // The order matters: the last pass leaves screen reading missing, and the banner pressed after
    // the loop exists only then.
    for (bool allowed : {true, false}) {
        SCOPED_TRACE(allowed ? "allowed" : "missing");
        // Two doubles answer here: the access object replies to a request, the probe to a read.
        // They are set together so that they tell the same story.
        access->granted = probe->screen = allowed;
        awaitAnswer(tab);
        const int before = access->requests;
        const int reads = tab.refreshCount();
        click("settingsRequestScreenCapture");
        // The read the press started (after one under way, if any) has ended.
        ASSERT_TRUE(pumpUntil([&] { return tab.refreshCount() > reads && !tab.isProbing(); }));
        // The count is taken relative to the start of each pass: a press adds 0 requests when
        // screen reading is allowed and 1 when it is missing.
        EXPECT_EQ(access->requests - before, allowed ? 0 : 1);
    }
    // The guidance banner's button asks too, and says what would pass the check.
    const int before = access->requests;
    // find() returns null without the banner, so this line depends on the state that the loop left
    // behind.
    find<PermissionGuidanceBanner>("permissionGuidance-screenRecording")->primaryButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return access->requests > before; }));
    EXPECT_EQ(textOf("settingsPermissionsNotice"), PermissionsTab::kNoX11Notice);
}

TEST_F(PermissionsTabTest, TheWindowManagerFixAnswersOnceInLinuxWords)
{
    // Only the window manager check fails, so the accessibility banner is the one that is
    // expected.
    probe->screen = true;
    probe->accessibility = false;
    trust->trusted = false;
    PermissionsTab &tab = showPermissions();
    awaitAnswer(tab);
    auto *banner = find<PermissionGuidanceBanner>("permissionGuidance-accessibility");
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->primaryButton()->text(), "Check again");
    EXPECT_EQ(banner->title(), "No window manager that supports EWMH");
    const int asked = tab.refreshCount();
    banner->primaryButton()->click();
    // The check the press started has ended, and its answer is on the tab.
    ASSERT_TRUE(pumpUntil([&] { return tab.refreshCount() > asked && !tab.isProbing(); })) << "the press checks again";
    settle();
    // The answer to the press belongs in the tab's notice; an alert as well would tell the user
    // twice.
    EXPECT_TRUE(alerts->messages.isEmpty()) << alerts->messages.join(" | ").toStdString();
    EXPECT_EQ(textOf("settingsPermissionsNotice"), PermissionsTab::kNoWindowManagerNotice);
    // No text on the tab speaks of settings that Linux doesn't have.
    for (auto *label : view->findChildren<QLabel *>())
        if (label->isVisibleTo(view.get())) {
            EXPECT_FALSE(label->text().contains("Accessibility")) << label->text().toStdString();
            EXPECT_FALSE(label->text().contains("Screen Recording")) << label->text().toStdString();
            EXPECT_FALSE(label->text().contains("can’t be opened")) << label->text().toStdString();
        }
}

using AboutTabTest = SettingsFixture;

TEST_F(AboutTabTest, LegalButtonsOpenTheirDocumentsAndReturnCloses)
{
    showView();
    view->selectTab(SettingsView::Tab::about);
    EXPECT_EQ(textOf("settingsAboutPublisher"), "Corvanta");
    const std::tuple<const char *, LegalDocument, const char *> docs[] = {
        {"settingsLegal-disclaimer", LegalDocument::disclaimer, "Disclaimer"},
        {"settingsLegal-eula", LegalDocument::eula, "EULA"},
        {"settingsLegal-privacy", LegalDocument::privacy, "Privacy Policy"},
    };
    // Each pass closes its sheet before the next begins, so legalSheet() can't return the one from
    // the previous document.
    for (const auto &[button, document, title] : docs) {
        SCOPED_TRACE(title);
        click(button);
        LegalDocumentSheet *sheet = view->legalSheet();
        ASSERT_TRUE(sheet);
        EXPECT_EQ(view->selectedDoc(), document);
        EXPECT_EQ(sheet->windowTitle(), title);
        EXPECT_EQ(sheet->findChild<QLabel *>("legalDocumentTitle")->text(), title);
        EXPECT_EQ(sheet->size(), QSize(520, 420));
        EXPECT_EQ(sheet->shownText(), legal::text(document));
        // Without this, two empty texts would pass as equal.
        EXPECT_FALSE(sheet->shownText().isEmpty());
        auto *text = sheet->findChild<QTextEdit *>("legalDocumentText");
        EXPECT_TRUE(text->isReadOnly());
        // The text can't be edited, yet it can still be selected with the mouse for copying.
        EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByMouse);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet, statewait::untilItHolds()));
        QTest::keyClick(sheet, Qt::Key_Return);
        // The local sheet pointer must not be used after this point, since closing may have
        // deleted the sheet.
        ASSERT_TRUE(pumpUntil([&] { return !view->legalSheet(); }));
        EXPECT_FALSE(view->selectedDoc().has_value());
    }
}

// About says under which licence the program comes and lists what it is
// built on: every library it links or loads and the segmentation model,
// each with its licence and copyright holders.
TEST_F(AboutTabTest, ShowsTheLicenceAndTheThirdPartyNotices)
{
    showView();
    view->selectTab(SettingsView::Tab::about);
    EXPECT_TRUE(textOf("settingsAboutLicence").contains("GNU General Public License, version 3 or any later version"));
    click("settingsThirdPartyNotices");
    // Declared outside the lambda, so that the try that succeeds leaves the sheet it found for the
    // checks below.
    ThirdPartyNoticesSheet *sheet = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        sheet = view->window()->findChild<ThirdPartyNoticesSheet *>("thirdPartyNoticesSheet");
        return sheet && sheet->isVisible();
    })) << "no notices were shown";
    EXPECT_EQ(sheet->windowTitle(), "Third-party notices");
    auto *licence = sheet->findChild<QLabel *>("thirdPartyNoticesLicence");
    ASSERT_NE(licence, nullptr);
    EXPECT_TRUE(licence->text().contains("(GPL-3.0-or-later)")) << licence->text().toStdString();
    auto *list = sheet->findChild<QTreeWidget *>("thirdPartyNoticesList");
    ASSERT_NE(list, nullptr);
    QHash<QString, QTreeWidgetItem *> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = list->topLevelItem(i);
        EXPECT_FALSE(row->text(1).isEmpty()) << row->text(0).toStdString();
        EXPECT_FALSE(row->text(2).isEmpty()) << row->text(0).toStdString();
        // The key is the text up to the first space, so a comma stays in it, as in
        // "PocketSphinx,". Rows that begin with the same word would overwrite each other here,
        // which the comparison of counts at the end reveals.
        rows.insert(row->text(0).section(' ', 0, 0), row);
    }
    const std::pair<const char *, const char *> expected[] = {
        {"Qt", "LGPL-3"},          {"FFmpeg", "GPL-2+"},       {"x264", "GPL-2+"},   {"PulseAudio", "LGPL-2.1+"},
        {"Tesseract", "Apache-2.0"}, {"Leptonica", "BSD-2-clause"}, {"PocketSphinx,", "BSD-2-clause"},
        {"libsodium", "ISC"},      {"libheif", "LGPL-3+"},     {"XCB", "MIT"},       {"xkbcommon", "MIT"},
        {"zlib", "Zlib"},          {"GCC", "GPL-3+ with GCC Runtime Library Exception"},
        {"OpenCV", "Apache-2.0"},  {"MediaPipe", "Apache-2.0"},
    };
    for (const auto &[component, licenceName] : expected) {
        SCOPED_TRACE(component);
        ASSERT_TRUE(rows.contains(component));
        // Only the start has to match, so more may follow the licence name. Because the start is
        // fixed, an "LGPL" row can't pass for "GPL-2+".
        EXPECT_TRUE(rows[component]->text(1).startsWith(licenceName)) << rows[component]->text(1).toStdString();
    }
    EXPECT_TRUE(rows["x264"]->text(2).contains("x264 project"));
    EXPECT_TRUE(rows["libsodium"]->text(2).contains("Frank Denis"));
    // Counts the rows of the list and not the keys, so an entry added to the notices must be added
    // to the table above too.
    EXPECT_EQ(list->topLevelItemCount(), int(std::size(expected)));

    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet, statewait::untilItHolds()));
    // Becomes null if the sheet is deleted on closing, so the wait below works whether Escape
    // hides the sheet or destroys it.
    QPointer<ThirdPartyNoticesSheet> open(sheet);
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_TRUE(pumpUntil([&] { return !open || !open->isVisible(); })) << "Esc left the notices open";
}

TEST(LegalDocumentSheet, AMissingFileStillOpensWithTheBuiltInText)
{
    // Needs no coordinator or view. The directory doesn't exist, so no document can be read from
    // it and the text has to come from the program itself.
    LegalDocumentSheet sheet(LegalDocument::eula, nullptr, QStringLiteral("/nonexistent/"));
    EXPECT_EQ(sheet.shownText(), legal::builtInText(LegalDocument::eula));
    EXPECT_EQ(sheet.size(), QSize(520, 420));
}

TEST_F(AboutTabTest, HelpButtonOpensTheSettingsGuide)
{
    showView();
    click("settingsHelpButton");
    ASSERT_TRUE(view->showHelp());
    EXPECT_EQ(view->helpSheet()->objectName(), "settingsHelpSheet");
    EXPECT_EQ(view->helpSheet()->windowTitle(), "How Settings work");
    // Done may delete the sheet, so it is fetched anew for each use and not kept in a variable.
    view->helpSheet()->findChild<QPushButton *>("settingsHelpDone")->click();
    ASSERT_TRUE(pumpUntil([&] { return !view->showHelp(); }));
}

}  // namespace
