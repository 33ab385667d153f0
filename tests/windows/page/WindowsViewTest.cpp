/*
 * Drives the Windows page as a user would, by clicking its widgets, and checks both what the page
 * then shows and what reached the snap service or the fixture's fakes. The fixture builds an
 * AppState over those fakes, and the views a test opens share it. Clicks on settings change the
 * service's preferences directly, while window operations are queued and report back later, so
 * tests call finishSnaps after those and settle after a change that refreshes the page. A refresh
 * rebuilds widgets, which is why they are looked up by object name again afterwards. The last
 * tests measure texts under different themes and widths and check their wording.
 */
#include "app/AppFixture.h"
#include "app/look/ThemeNotifier.h"
#include "app/pages/WindowsView.h"
#include "windows/DisplaySetup.h"
#include "windows/WindowSnapService.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSet>
#include <gtest/gtest.h>

namespace {
using A = WindowSnapAction;

class WindowsViewTest : public AppFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, because the state is built from the dependencies it
        // hands over.
        AppFixture::SetUp();
        state = std::make_unique<AppState>(dependencies());
    }
    std::unique_ptr<WindowsView> open()
    {
        // A new page over the shared state, owned by the caller. Opening another one shows what
        // the service has stored, not what an earlier view displayed.
        auto view = std::make_unique<WindowsView>(*state);
        view->resize(1000, 800);
        view->show();
        QCoreApplication::processEvents();
        return view;
    }
    template <typename T = QWidget>
    static T *find(QWidget *root, const QString &id)
    {
        // Null when no child has both this name and this type. With the default type the name
        // alone decides.
        return root->findChild<T *>(id);
    }
    static QString text(QWidget *root, const QString &id)
    {
        auto *l = find<QLabel>(root, id);
        // An absent label yields a text naming its id, so a comparison fails with a readable
        // message instead of a null dereference.
        return l ? l->text() : QStringLiteral("<missing %1>").arg(id);
    }
    static bool shown(QWidget *root, const QString &id)
    {
        auto *w = find(root, id);
        // isVisibleTo asks whether the widget would show if the root did, so the result does not
        // depend on the root window itself. An absent widget counts as not shown.
        return w && w->isVisibleTo(root);
    }
    // Pointers to widgets found before this call may be gone after it; look them up again by name.
    static void settle()
    {
        runPostedEvents();
        // A refresh in the last round rebuilds the page; its new items are
        // shown by events it posts, so those are delivered too.
        QCoreApplication::sendPostedEvents();
    }
    WindowSnapService &snap() { return state->windowSnap(); }
    // Until the snap service's queued window operations have reported back.
    void finishSnaps()
    {
        WindowSnapService *service = &snap();
        pumpUntil([service] { return !service->isBusy(); });
        // An idle service is not enough: the page still has to take in the results through posted
        // events.
        settle();
    }
    void setPreferences(const std::function<void(WindowSnapPreferences &)> &change)
    {
        // Changes a copy and stores the whole record back, so the fields the callback leaves alone
        // keep their values.
        auto p = snap().preferences();
        change(p);
        snap().setPreferences(p);
    }

    std::unique_ptr<AppState> state;
};

TEST_F(WindowsViewTest, EveryActionIsAButtonInItsGroupAcrossTheTwoPages)
{
    auto view = open();
    // The names add up over both pages: 51 on the first, and the two of the layouts page bring
    // them to 53.
    QSet<QString> seen;
    auto collect = [&] {
        // The visibility check keeps the buttons of the page that is not open out of the count.
        for (auto *b : view->findChildren<QPushButton *>())
            if (b->objectName().startsWith(QStringLiteral("windowSnap-")) && b->isVisibleTo(view.get()))
                seen.insert(b->objectName());
    };
    collect();
    EXPECT_EQ(seen.size(), 51u);
    EXPECT_FALSE(seen.contains(QStringLiteral("windowSnap-saveLayout")));
    view->setPage(WindowsPage::layouts);
    settle();
    collect();
    EXPECT_EQ(seen.size(), 53u);

    // The groups hold every action once, in the page's order.
    std::vector<A> all;
    for (const auto &g : WindowsView::arrangeGroups()) all.insert(all.end(), g.actions.begin(), g.actions.end());
    all.insert(all.end(), WindowsView::layoutGroup().actions.begin(), WindowsView::layoutGroup().actions.end());
    // The set drops duplicates and the vector does not. An action listed twice would give 54 in
    // the vector and still 53 in the set.
    EXPECT_EQ(QSet<A>(all.begin(), all.end()).size(), 53u);
    EXPECT_EQ(all.size(), 53u);
    QStringList titles;
    for (const auto &g : WindowsView::arrangeGroups()) titles << g.title;
    EXPECT_EQ(titles, (QStringList{"Halves", "Quarters", "Thirds", "Narrow columns", "Size cycling", "Move and resize",
                                   "Grid", "Multiple windows"}));
}

TEST_F(WindowsViewTest, AnActionButtonPerformsOnTheTargetAndTheResultShows)
{
    auto view = open();
    EXPECT_EQ(text(view.get(), QStringLiteral("windowsTargetName")), QStringLiteral("Test App — Window"));
    EXPECT_TRUE(shown(view.get(), QStringLiteral("windowsTargetReady")));
    EXPECT_FALSE(shown(view.get(), QStringLiteral("windowsSnapNotice")));

    find<QPushButton>(view.get(), QStringLiteral("windowSnap-leftHalf"))->click();
    finishSnaps();
    ASSERT_FALSE(windowOps->moves.empty());
    EXPECT_EQ(text(view.get(), QStringLiteral("windowsSnapNotice")), QStringLiteral("Applied Left Half"));
    EXPECT_TRUE(shown(view.get(), QStringLiteral("windowsSnapNotice")));

    // A failure from anywhere (a shortcut, a command URL) shows as the error line.
    snap().perform(A::leftHalf, TargetWindow{99, 4242});
    finishSnaps();
    EXPECT_TRUE(shown(view.get(), QStringLiteral("windowsSnapError")));
    EXPECT_EQ(text(view.get(), QStringLiteral("windowsSnapError")), snap().lastErrorText());
    EXPECT_FALSE(shown(view.get(), QStringLiteral("windowsSnapNotice")));

    // Untrusted, the button asks for the permission and moves nothing.
    trust->trusted = false;
    // The left half above has already moved a window, so the count is compared with this one and
    // not with zero.
    const size_t moves = windowOps->moves.size();
    find<QPushButton>(view.get(), QStringLiteral("windowSnap-rightHalf"))->click();
    EXPECT_EQ(windowOps->moves.size(), moves);
}

TEST_F(WindowsViewTest, TheGapStepperStoresOnlyTheUsersSteps)
{
    // A gap as it is stored, with the label and the stepper buttons it must lead to.
    struct Case {
        double stored;
        QString label;
        bool canGoDown;
        bool canGoUp;
    };
    // The label drops the fraction: 7.5 reads 7, and 0.5 reads 0 with no step down left. Stepping
    // up ends at 32, yet a stored 40 is shown as it is and can be stepped down.
    const Case cases[] = {
        {7.5, QStringLiteral("Gap 7 px"), true, true},
        {0.5, QStringLiteral("Gap 0 px"), false, true},
        {40, QStringLiteral("Gap 40 px"), true, false},
        {32, QStringLiteral("Gap 32 px"), true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        setPreferences([&](auto &p) { p.gap = c.stored; });
        snap().setGap(c.stored);
        auto view = open();
        EXPECT_EQ(text(view.get(), QStringLiteral("windowsGapValue")), c.label);
        // An exact comparison: had opening the page rounded or limited the value, 7.5 or 40 would
        // come back changed.
        EXPECT_EQ(snap().preferences().gap, c.stored) << "opening the page writes nothing";
        EXPECT_EQ(find<QPushButton>(view.get(), QStringLiteral("windowsGapDecrement"))->isEnabled(), c.canGoDown);
        EXPECT_EQ(find<QPushButton>(view.get(), QStringLiteral("windowsGapIncrement"))->isEnabled(), c.canGoUp);
    }
    // The loop leaves the gap of its last case in the service, so 32 has to stay last for the
    // single step down to give 31.
    auto view = open();  // stored 32
    find<QPushButton>(view.get(), QStringLiteral("windowsGapDecrement"))->click();
    EXPECT_EQ(snap().preferences().gap, 31);
    EXPECT_EQ(text(view.get(), QStringLiteral("windowsGapValue")), QStringLiteral("Gap 31 px"));
    // A store opened afresh on the settings file finds the record, so it is on disk and not only
    // held by the service.
    EXPECT_EQ(SettingsStore(path("settings.conf")).contains(WindowSnapPreferences::kKey), true);
}

TEST_F(WindowsViewTest, DragSnapTogglesWriteTheServicesPreferences)
{
    auto view = open();
    // Pairs a check box with the preference it must write. The fields start switched on, so a box
    // wired to another field leaves its own on and fails.
    struct Case {
        const char *id;
        std::function<bool(const WindowSnapPreferences &)> field;
    };
    const Case cases[] = {
        {"windowsDragToEdge", [](const auto &p) { return p.dragToEdgeEnabled; }},
        {"windowsSnapPreview", [](const auto &p) { return p.snapPreviewEnabled; }},
        {"windowsScreenAwareEdges", [](const auto &p) { return p.screenAwareEdgesEnabled; }},
        {"windowsCursorGesture", [](const auto &p) { return p.cursorGestureEnabled; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        auto *box = find<QCheckBox>(view.get(), QString::fromLatin1(c.id));
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isChecked());
        box->click();
        // Read before any event is delivered: the click itself changes the service, and the page
        // follows later.
        EXPECT_FALSE(c.field(snap().preferences()));
        settle();  // the page is rebuilt from the published record
        // Found anew, because `box` belongs to the page as it was before the rebuild.
        EXPECT_FALSE(find<QCheckBox>(view.get(), QString::fromLatin1(c.id))->isChecked());
    }
    EXPECT_FALSE(WindowSnapPreferences::load(*defaults).cursorGestureEnabled) << "saved at once";
}

TEST_F(WindowsViewTest, IgnoredAppsAndThePin)
{
    auto view = open();
    EXPECT_EQ(text(view.get(), QStringLiteral("windowsIgnoredApps")), QStringLiteral("None — snaps apply to any focused app."));
    // Used only up to the click; after the page settles the button is looked up again for its new
    // text.
    auto *ignore = find<QPushButton>(view.get(), QStringLiteral("windowsIgnoreActiveApp"));
    EXPECT_EQ(ignore->text(), QStringLiteral("Ignore Test App"));
    ignore->click();
    settle();
    // The list shows the stored identifier, "TestApp", while the button uses the display name,
    // "Test App".
    EXPECT_EQ(text(view.get(), QStringLiteral("windowsIgnoredApps")), QStringLiteral("TestApp"));
    EXPECT_EQ(find<QPushButton>(view.get(), QStringLiteral("windowsIgnoreActiveApp"))->text(),
              QStringLiteral("Stop Ignoring Test App"));
    setPreferences([](auto &p) { p.ignoredBundleIDs = {QStringLiteral("a.b"), QStringLiteral("c.d")}; });
    settle();
    EXPECT_EQ(text(view.get(), QStringLiteral("windowsIgnoredApps")), QStringLiteral("a.b, c.d"));

    find<QPushButton>(view.get(), QStringLiteral("windowsPinActiveFrame"))->click();
    // Pinning reads the window's frame through the service's queue, so the pin is there only once
    // that has finished. Clearing it below takes effect at once and needs no wait.
    finishSnaps();
    ASSERT_TRUE(snap().preferences().pinFrame.has_value());
    settle();
    find<QPushButton>(view.get(), QStringLiteral("windowsClearPin"))->click();
    EXPECT_FALSE(snap().preferences().pinFrame.has_value());
}

TEST_F(WindowsViewTest, DisplayLayoutSectionRemembersAndPutsBack)
{
    auto view = open();
    view->setPage(WindowsPage::layouts);
    settle();
    const DisplaySetup setup = DisplaySetup::current();
    // The setup comes from the real desktop, and the texts below name two displays, so another
    // number of monitors stops the test here.
    ASSERT_EQ(setup.summary(), QStringLiteral("2 displays")) << "the test desktop has two monitors";
    EXPECT_EQ(text(view.get(), QStringLiteral("windowsDisplayLayoutStatus")),
              QStringLiteral("Nothing saved for 2 displays yet. Arrange your windows, then click “Remember this arrangement”."));
    EXPECT_FALSE(find<QPushButton>(view.get(), QStringLiteral("windowsRestoreLayoutNow"))->isEnabled());

    find<QCheckBox>(view.get(), QStringLiteral("windowsRestoreOnDisplayChange"))->click();
    EXPECT_TRUE(snap().preferences().restoreLayoutOnDisplayChange);
    // The counter goes up with each request to remember: one for switching on, none for switching
    // off, and a second for the button below.
    EXPECT_EQ(layouts->remembered, 1) << "switching it on saves the arrangement at once";
    settle();
    find<QCheckBox>(view.get(), QStringLiteral("windowsRestoreOnDisplayChange"))->click();
    EXPECT_EQ(layouts->remembered, 1) << "switching it off saves nothing else";

    find<QPushButton>(view.get(), QStringLiteral("windowsRememberLayout"))->click();
    EXPECT_EQ(layouts->remembered, 2);
    EXPECT_EQ(state->lastCaptureNotice(), QStringLiteral("Saved where your windows are on 2 displays."));

    // A layout remembered for this arrangement whose windows are all gone:
    // said so, not "nothing saved".
    auto remember = [&](const QString &bundle) {
        // Writes a layout of one window straight into the preferences under the current setup's
        // id, without going through the counter above. The bundle decides the outcome: "Gone"
        // matches no running application, "TestApp" matches the fixture's.
        setPreferences([&](auto &p) {
            p.displayLayoutMemory.record(setup.id(), {{bundle, QStringLiteral("Window"), CodableRect{100, 100, 700, 500}}});
        });
        settle();
    };
    remember(QStringLiteral("Gone"));
    EXPECT_EQ(text(view.get(), QStringLiteral("windowsDisplayLayoutStatus")),
              QStringLiteral("Saved for 2 displays — this is the arrangement you are using now."));
    auto *restore = find<QPushButton>(view.get(), QStringLiteral("windowsRestoreLayoutNow"));
    ASSERT_TRUE(restore->isEnabled());
    restore->click();
    finishSnaps();
    // A saved layout with nothing left to move gets its own message, although the restore button
    // was enabled.
    EXPECT_EQ(state->lastCaptureNotice(), QStringLiteral("No window could be put back for 2 displays."));

    remember(QStringLiteral("TestApp"));
    // Looked up again, since remember() lets the page rebuild and `restore` dates from before
    // that.
    find<QPushButton>(view.get(), QStringLiteral("windowsRestoreLayoutNow"))->click();
    finishSnaps();
    EXPECT_EQ(state->lastCaptureNotice(), QStringLiteral("Put 1 window back."));
}

TEST_F(WindowsViewTest, TabsAndTheHelpSheet)
{
    auto view = open();
    EXPECT_EQ(text(view.get(), QStringLiteral("windowsPageSubtitle")),
              QStringLiteral("Move and resize the window you were just using."));
    EXPECT_TRUE(shown(view.get(), QStringLiteral("windowsDragSnapSection")));
    // The tab is clicked here, where other tests call setPage, so the button's own connection is
    // covered too.
    find<QPushButton>(view.get(), QStringLiteral("windowsTab-layouts"))->click();
    settle();
    EXPECT_EQ(view->page(), WindowsPage::layouts);
    EXPECT_TRUE(shown(view.get(), QStringLiteral("windowsDisplayLayoutSection")));
    EXPECT_FALSE(shown(view.get(), QStringLiteral("windowsDragSnapSection")));
    EXPECT_TRUE(shown(view.get(), QStringLiteral("windowsTargetBanner"))) << "the header stays";

    EXPECT_EQ(find<QPushButton>(view.get(), QStringLiteral("windowsOpenPalette"))->toolTip(), QStringLiteral("Shortcut Ctrl+Alt+P"));
    find<QPushButton>(view.get(), QStringLiteral("windowsOpenPalette"))->click();
    // The fixture's palette only notes that it was asked to show.
    EXPECT_TRUE(palette->shown);

    find<QPushButton>(view.get(), QStringLiteral("windowsHelpButton"))->click();
    // An assertion that stops the test, because the sheet is dereferenced on the next line.
    ASSERT_TRUE(view->showHelp());
    EXPECT_EQ(view->helpSheet()->objectName(), QStringLiteral("windowsHelpSheet"));
    EXPECT_EQ(WindowsView::helpTopics().size(), 8u);
}

}  // namespace

namespace {

TEST_F(WindowsViewTest, ASavedThemeResizesEveryText)
{
    auto view = open();
    auto *name = view->findChild<QLabel *>(QStringLiteral("windowsTargetName"));
    ASSERT_NE(name, nullptr);
    const double before = name->font().pointSizeF();
    // Saved before the notice is posted, so that whoever reads the settings on hearing it finds
    // the new scale.
    ThemeSettings::save(ThemeSettings{1.3, 1.0}, *defaults);
    ThemeNotifier::shared().post();
    settle();
    // The theme change rebuilds the banner, so the earlier pointer is not used again.
    name = view->findChild<QLabel *>(QStringLiteral("windowsTargetName"));
    ASSERT_NE(name, nullptr);
    // The scale applies to the size measured before: 10 points would become 13. The tolerance
    // allows for floating-point rounding.
    EXPECT_NEAR(name->font().pointSizeF(), before * 1.3, 0.01);
    EXPECT_EQ(name->text(), QStringLiteral("Test App — Window")) << "the banner is filled again";
}

}  // namespace

namespace {

// Where a widget stands inside the page's scrolling viewport.
QRect inViewport(QWidget *w, QWidget *viewport) { return QRect(w->mapTo(viewport, QPoint(0, 0)), w->size()); }

TEST_F(WindowsViewTest, EveryTitleFitsItsWidgetOnBothPages)
{
    // The main window's page beside the sidebar (1080 − 200), and narrower.
    for (const double scale : {1.0, 1.3}) {
        ThemeSettings::save(ThemeSettings{scale, 1.0}, *defaults);
        ThemeNotifier::shared().post();
        for (const int width : {880, 700}) {
            for (const QString &page : {QStringLiteral("arrange"), QStringLiteral("layouts")}) {
                SCOPED_TRACE(QStringLiteral("%1 px, scale %2, %3").arg(width).arg(scale).arg(page).toStdString());
                // Built here and not with open(), which fixes the size at 1000 by 800.
                auto view = std::make_unique<WindowsView>(*state);
                view->resize(width, 700);
                view->show();
                settle();
                find<QPushButton>(view.get(), QStringLiteral("windowsTab-") + page)->click();
                // The sizes measured below are those of the page just switched to, so its layout
                // has to be finished first.
                settle();
                auto *scroll = find<QScrollArea>(view.get(), QStringLiteral("windowsScroll"));
                ASSERT_TRUE(scroll);
                QWidget *viewport = scroll->viewport();
                // At the main window's size nothing stands past the right edge;
                // narrower, the page may scroll sideways, but nothing is cut.
                const bool fitsTheViewport = width == 880;
                if (fitsTheViewport) {
                    // Content whose minimum width exceeds the viewport would make the page scroll
                    // sideways.
                    EXPECT_LE(scroll->widget()->minimumSizeHint().width(), viewport->width());
                }
                for (QLabel *l : scroll->widget()->findChildren<QLabel *>()) {
                    // Hidden labels may never have been laid out, and empty ones have no text to
                    // cut, so neither is measured.
                    if (!l->isVisibleTo(view.get()) || l->text().isEmpty()) continue;
                    const std::string what = l->text().toStdString();
                    const QRect r = inViewport(l, viewport);
                    if (fitsTheViewport) {
                        EXPECT_GE(r.left(), 0) << what;
                        // QRect::right() is the last column inside the rectangle, left + width -
                        // 1. In a viewport 880 px wide that may be 879 at most.
                        EXPECT_LE(r.right(), viewport->width() - 1) << what;
                    }
                    // A wrapped label is cut at the bottom when it is too low for its width; a
                    // single line is cut at the side. Each kind is measured in the direction in
                    // which it can lose text.
                    if (l->wordWrap()) {
                        EXPECT_GE(l->height(), l->heightForWidth(l->width())) << what;
                    } else {
                        EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->contentsRect().width()) << what;
                    }
                }
                for (QPushButton *b : scroll->widget()->findChildren<QPushButton *>()) {
                    if (!b->isVisibleTo(view.get()) || b->text().isEmpty()) continue;
                    const std::string what = b->text().toStdString();
                    const QRect r = inViewport(b, viewport);
                    if (fitsTheViewport) {
                        EXPECT_GE(r.left(), 0) << what;
                        EXPECT_LE(r.right(), viewport->width() - 1) << what;
                    }
                    // Compares the width of the drawn text with the room inside the button, so a
                    // layout that squeezes the button below its text fails.
                    EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()), b->contentsRect().width()) << what;
                }
            }
        }
    }
}

TEST_F(WindowsViewTest, TextsSpeakOfTheActiveWindowAndTheWindowManager)
{
    auto view = open();
    EXPECT_EQ(find<QPushButton>(view.get(), QStringLiteral("windowsPinActiveFrame"))->text(),
              QStringLiteral("Pin Active Window’s Frame"));
    // If the label were absent, text() would return its placeholder, which passes the first check
    // below but fails the second.
    const QString help = text(view.get(), QStringLiteral("windowsHelp"));
    EXPECT_FALSE(help.contains(QStringLiteral("Accessibility"))) << help.toStdString();
    EXPECT_TRUE(help.contains(QStringLiteral("window manager"))) << help.toStdString();
    for (QWidget *w : view->findChildren<QWidget *>()) {
        // Stays empty for widgets that are neither labels nor push buttons, and an empty text
        // passes the checks.
        QString shownText;
        if (auto *l = qobject_cast<QLabel *>(w)) shownText = l->text();
        if (auto *b = qobject_cast<QPushButton *>(w)) shownText = b->text();
        EXPECT_FALSE(shownText.contains(QStringLiteral("Frontmost"))) << shownText.toStdString();
        // The trailing space keeps longer words such as "tape" from matching.
        EXPECT_FALSE(shownText.contains(QStringLiteral("tap "))) << shownText.toStdString();
        // Matches a digit directly followed by "pt" at the end of a word: "12pt" fails, while "12
        // px" and "12 pt" pass.
        EXPECT_FALSE(QRegularExpression(QStringLiteral("\\dpt\\b")).match(shownText).hasMatch()) << shownText.toStdString();
    }
}

}  // namespace
