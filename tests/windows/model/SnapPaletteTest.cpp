/*
 * Opens the snap palette through its controller and inspects the panel that results: the buttons
 * and their order, its size on a tall and on a short screen, the hint, and the ways it closes. The
 * fixture owns the controller and gives it the screen area through a callback reading `visible`,
 * so a test sets that member before it calls show. Widgets are found by object name beneath
 * panel(), which is null while nothing is open. Posted events are delivered by hand where layout
 * or deletion has to finish before a check.
 */
#include "windows/SnapPaletteController.h"
#include "windows/SnapPaletteView.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <gtest/gtest.h>

namespace {
using A = WindowSnapAction;

class SnapPaletteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Widgets need a QApplication; a plain QCoreApplication makes the cast null. The skip also
        // returns from SetUp, so the area callback is not set then.
        if (!qobject_cast<QApplication *>(QCoreApplication::instance())) GTEST_SKIP() << "needs a GUI application";
        // The callback reads the member at the time of the call, so a later assignment to
        // `visible` counts for the next show.
        palette.mainVisibleArea = [this] { return visible; };
    }
    std::vector<QPushButton *> actionButtons() const
    {
        std::vector<QPushButton *> out;
        // The hyphen in the prefix matters: it keeps snapPaletteClose out of the list of actions.
        for (auto *b : palette.panel()->findChildren<QPushButton *>())
            if (b->objectName().startsWith(QStringLiteral("snapPalette-"))) out.push_back(b);
        return out;
    }
    QPushButton *button(const QString &id) const { return palette.panel()->findChild<QPushButton *>(id); }

    SnapPaletteController palette;
    std::optional<QRect> visible = QRect(0, 0, 1920, 1050);
    std::vector<A> chosen;
};

TEST_F(SnapPaletteTest, ShowsTheTwentyNineActionsCentredAtTheirNaturalHeight)
{
    palette.show([this](A a) { chosen.push_back(a); });
    ASSERT_NE(palette.panel(), nullptr);
    EXPECT_EQ(palette.panel()->windowTitle(), QStringLiteral("Snap"));
    ASSERT_NE(palette.panel()->findChild<SnapPaletteView *>(QStringLiteral("snapPaletteView")), nullptr);
    EXPECT_NE(button(QStringLiteral("snapPaletteClose")), nullptr);
    std::vector<A> shown;
    for (auto *b : actionButtons()) {
        // The prefix "snapPalette-" is 12 characters long, so "snapPalette-grid2x2TR" leaves
        // "grid2x2TR".
        shown.push_back(*windowSnapActionFromRawValue(b->objectName().mid(12)));
        EXPECT_EQ(b->text(), title(shown.back()));
        EXPECT_GE(b->minimumHeight(), 36);
    }
    // Comparing the vectors checks the order of the buttons as well as which ones there are.
    EXPECT_EQ(shown, SnapPaletteView::paletteActions());
    EXPECT_EQ(shown.size(), 29u);

    auto *view = palette.panel()->findChild<SnapPaletteView *>();
    EXPECT_FALSE(view->scrolls());
    const int titleBar = palette.panel()->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    EXPECT_EQ(palette.panel()->width(), 520);
    EXPECT_EQ(palette.panel()->height() + titleBar, titleBar + view->fittingHeight());
    // Both centres are whole pixels, hence the tolerance of one. For a width of 1920 the centre is
    // 959.
    EXPECT_NEAR(palette.panel()->geometry().center().x(), visible->center().x(), 1);
}

TEST_F(SnapPaletteTest, AShortScreenGetsAScrollingGridAtNinetyPercent)
{
    visible = QRect(0, 0, 1024, 401);
    palette.show([](A) {});
    auto *view = palette.panel()->findChild<SnapPaletteView *>();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->scrolls());
    EXPECT_NE(view->findChild<QScrollArea *>(QStringLiteral("snapPaletteScroll")), nullptr);
    const int titleBar = palette.panel()->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    // 90 % of 401 is 360.9, so rounding to nearest would give 361 and fail. The title bar is added
    // because height() leaves out the window frame.
    EXPECT_EQ(palette.panel()->height() + titleBar, 360) << "floor of 90 % of 401";
}

// "Grid 2×2 Bottom-Right" and the other long titles are never cut, in the
// plain grid and in the scrolling one beside its scroll bar.
TEST_F(SnapPaletteTest, EveryTitleFitsItsButton)
{
    for (const QRect area : {QRect(0, 0, 1920, 1050), QRect(0, 0, 1024, 401)}) {
        SCOPED_TRACE(area.height());
        visible = area;
        palette.show([](A) {});
        ASSERT_NE(palette.panel(), nullptr);
        // The widths are final only after the pending layout requests have run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        for (QPushButton *b : actionButtons())
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString() << " is cut";
        palette.closePanel();
    }
}

TEST_F(SnapPaletteTest, AChoiceRunsTheHandlerThenClosesAndAFreshPaletteFollows)
{
    QWidget *seenOpen = nullptr;
    palette.show([this, &seenOpen](A a) {
        chosen.push_back(a);
        seenOpen = palette.panel();
    });
    // Kept for comparing addresses only, since the panel is closed by the click below.
    QWidget *first = palette.panel();
    button(QStringLiteral("snapPalette-grid2x2TR"))->click();
    EXPECT_EQ(chosen, std::vector<A>{A::grid2x2TR});
    EXPECT_EQ(seenOpen, first) << "the handler runs before the panel closes";
    EXPECT_EQ(palette.panel(), nullptr);

    palette.show([this](A a) { chosen.push_back(a); });
    QWidget *second = palette.panel();
    ASSERT_NE(second, nullptr);
    palette.show([](A) {});
    EXPECT_NE(palette.panel(), second) << "showing again replaces the panel";
    button(QStringLiteral("snapPaletteClose"))->click();
    EXPECT_EQ(palette.panel(), nullptr);
    // Still the one choice from the first palette: replacing the second panel did not run its
    // handler. The third handler records nothing.
    EXPECT_EQ(chosen.size(), 1u);
}

// The hint under the grid says what moving a window takes on this desktop,
// all of it inside the palette.
TEST_F(SnapPaletteTest, TheHintNamesWhatMovingAWindowTakesHere)
{
    palette.show([](A) {});
    auto *hint = palette.panel()->findChild<QLabel *>(QStringLiteral("snapPaletteHint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->text(), QStringLiteral("Focus another app’s window first. Needs an EWMH window manager on X11."));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_LE(hint->width(), palette.panel()->width() - 32);
    // A wrapped label needs more height the narrower it is, so its height is checked against the
    // width it really got.
    EXPECT_GE(hint->height(), hint->heightForWidth(hint->width())) << "every line of it is shown";
}

TEST_F(SnapPaletteTest, NothingIsShownWithoutAScreen)
{
    visible.reset();
    palette.show([](A) {});
    EXPECT_EQ(palette.panel(), nullptr);
}

TEST_F(SnapPaletteTest, ClosingFromTheTitleBarForgetsThePanel)
{
    palette.show([](A) {});
    palette.panel()->close();
    QCoreApplication::processEvents();
    // A deferred deletion is not carried out by processEvents here, outside a running event loop,
    // so it is delivered by name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(palette.panel(), nullptr);
}

}  // namespace
