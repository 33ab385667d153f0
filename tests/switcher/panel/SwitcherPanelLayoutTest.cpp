// The switcher panel as drawn: which showings hold the keyboard, what a
// middle click on a tile does, texts that fit the card and the tiles at
// every count, and a showing of hundreds of windows.
#include "SwitcherFakes.h"

#include "switcher/SwitcherPanelView.h"
#include "switcher/SwitcherRow.h"
#include "switcher/SwitcherTile.h"

#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

constexpr uint32_t kAlt = 2;

std::vector<WindowPeekEntry> manyWindows(int count)
{
    std::vector<WindowPeekEntry> list;
    for (int i = 0; i < count; ++i)
        list.push_back(peekEntry(1000 + i, uint32_t(5000 + i), QStringLiteral("Application %1").arg(i + 1),
                                 QStringLiteral("Window %1").arg(i + 1)));
    return list;
}

// Only a showing that commits on release holds the keyboard; a showing that
// stays until dismissed is an ordinary window the user may click away from.
struct GrabCase {
    const char *name;
    uint32_t held;
    WindowPeekActivation activation;
    bool grabs;
};

class KeyboardHeldBy : public ::testing::TestWithParam<GrabCase> {};

TEST_P(KeyboardHeldBy, OnlyReleaseToSelectShowings)
{
    SwitcherRig rig;
    rig.prefs.activation = GetParam().activation;
    rig.keyboard.held = GetParam().held;
    rig.controller->present();
    rig.windows.answer(fiveWindows());
    ASSERT_TRUE(rig.controller->isPresented());
    EXPECT_EQ(rig.keyboard.active, GetParam().grabs);
    EXPECT_EQ(rig.keyboard.begins, GetParam().grabs ? 1 : 0);
    if (!GetParam().grabs) {
        // Keys come through the toolkit to the focused panel instead.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_V, Qt::NoModifier, QStringLiteral("v"));
        QApplication::sendEvent(rig.controller->panel(), &key);
        EXPECT_EQ(rig.controller->session()->query, QStringLiteral("v"));
    }
    rig.controller->dismiss(false);
    EXPECT_FALSE(rig.keyboard.active);
}

INSTANTIATE_TEST_SUITE_P(Switcher, KeyboardHeldBy,
                         ::testing::Values(GrabCase{"AltTabHeld", kAlt, WindowPeekActivation::releaseToSelect, true},
                                           GrabCase{"UrlOrMenu", 0, WindowPeekActivation::releaseToSelect, false},
                                           GrabCase{"KeepOpenActivation", kAlt, WindowPeekActivation::keepOpen, false}),
                         [](const auto &p) { return std::string(p.param.name); });

void middleClick(QWidget *w)
{
    const QPointF at(w->width() / 2.0, w->height() / 3.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::MiddleButton, Qt::MiddleButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::MiddleButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// "Middle-click closes preview": a middle click on a tile or a row closes
// that window when on, and does nothing when off; the switcher stays.
TEST(SwitcherPanel, MiddleClickClosesTheWindowOfTheTileOnlyWhenSwitchedOn)
{
    for (const bool on : {true, false})
        for (const bool list : {false, true}) {
            SCOPED_TRACE(std::string(on ? "on" : "off") + (list ? ", list" : ", grid"));
            SwitcherRig rig;
            rig.prefs.middleClickCloses = on;
            rig.prefs.forceCompactList = list;
            rig.presentHeld(fiveWindows());
            auto *view = rig.controller->panel()->view();
            QWidget *item = view->itemWidget(2);
            ASSERT_NE(item, nullptr);
            const WindowPeekEntry target = rig.controller->session()->filtered[2];
            middleClick(item);
            if (on) {
                ASSERT_EQ(rig.actions.calls.size(), 1u);
                EXPECT_EQ(rig.actions.calls[0].action, WindowPeekEntryAction::close);
                EXPECT_EQ(rig.actions.calls[0].entry.id, target.id);
                EXPECT_EQ(rig.controller->session()->filtered.size(), 4u);
            } else {
                EXPECT_TRUE(rig.actions.calls.empty());
                EXPECT_EQ(rig.controller->session()->filtered.size(), 5u);
            }
            EXPECT_TRUE(rig.controller->isPresented()) << "a middle click ended the showing";
            rig.controller->dismiss(false);
        }
}

// A label shows its whole text: its width holds the text's advance.
void expectWhole(const QLabel *label)
{
    ASSERT_NE(label, nullptr);
    if (!label->isVisibleTo(label->window())) return;
    const int needed = label->fontMetrics().horizontalAdvance(label->text());
    EXPECT_LE(needed, label->width()) << label->objectName().toStdString() << " \"" << label->text().toStdString()
                                      << "\" is cut";
    EXPECT_GE(label->height(), label->fontMetrics().height()) << label->objectName().toStdString();
}

// The widgets of one row do not overlap and lie inside the card.
void expectSideBySide(const std::vector<QWidget *> &row, const QRect &card)
{
    std::vector<std::pair<QRect, QString>> boxes;
    for (QWidget *w : row)
        if (w && w->isVisibleTo(w->window()))
            boxes.emplace_back(QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()), w->objectName());
    for (size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_TRUE(card.contains(boxes[i].first)) << boxes[i].second.toStdString() << " sticks out of the card";
        for (size_t j = i + 1; j < boxes.size(); ++j)
            EXPECT_FALSE(boxes[i].first.intersects(boxes[j].first))
                << boxes[i].second.toStdString() << " overlaps " << boxes[j].second.toStdString();
    }
}

// Each caption line of a tile or row has a font's height and lies inside it.
template <typename Item>
void expectCaptionsFit(const Item *item, const QFont &titleFont, const QFont &ownerFont)
{
    const QRect inside = item->rect();
    const QRect title = item->titleRect(), owner = item->ownerRect();
    const std::string name = item->objectName().toStdString();
    EXPECT_TRUE(inside.contains(title)) << name << ": the title line is cut";
    EXPECT_TRUE(inside.contains(owner)) << name << ": the application line is cut";
    EXPECT_FALSE(title.intersects(owner)) << name;
    EXPECT_GE(title.height(), QFontMetrics(titleFont).height()) << name;
    EXPECT_GE(owner.height(), QFontMetrics(ownerFont).height()) << name;
}

QFont font(double pt, QFont::Weight weight)
{
    QFont f;
    f.setPointSizeF(pt);
    f.setWeight(weight);
    return f;
}

// The card is never narrower than its header, its footer or the arrange
// toolbar need, and every caption fits its tile, at every count; the
// panels are saved as pictures when VELLUMARK_SWITCHER_LAYOUT_SHOTS names a
// folder, to be looked at.
struct LayoutCase {
    int windows;
    bool arranging;
};

class PanelLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PanelLayout, TextsFitTheCardAndTheTiles)
{
    SwitcherRig rig;
    rig.presentHeld(manyWindows(GetParam().windows));
    if (GetParam().arranging) rig.controller->enterArrangeMode();
    WindowPeekPanel *panel = rig.controller->panel();
    ASSERT_NE(panel, nullptr);
    QCoreApplication::processEvents();
    WindowPeekView *view = panel->view();
    const QRect card = view->rect();
    EXPECT_EQ(panel->size(), view->size());

    for (const char *name : {"windowPeekTitle", "windowPeekCount", "windowPeekArrangeCount", "windowPeekHelp",
                             "windowPeekStyleLabel"})
        expectWhole(view->findChild<QLabel *>(QLatin1String(name)));
    for (const char *name : {"windowPeekArrangeToggle", "windowPeekClose"}) {
        auto *b = view->findChild<QPushButton *>(QLatin1String(name));
        ASSERT_NE(b, nullptr);
        EXPECT_GE(b->width(), b->sizeHint().width()) << name << " is squeezed";
    }
    std::vector<QWidget *> header;
    for (const char *name : {"windowPeekTitle", "windowPeekSearchQuery", "windowPeekArrangeCount", "windowPeekCount",
                             "windowPeekArrangeToggle", "windowPeekClose"})
        header.push_back(view->findChild<QWidget *>(QLatin1String(name)));
    expectSideBySide(header, card);
    expectSideBySide({view->findChild<QWidget *>(QStringLiteral("windowPeekHelp")),
                      view->findChild<QWidget *>(QStringLiteral("windowPeekStyleLabel"))},
                     card);
    if (auto *search = view->findChild<QWidget *>(QStringLiteral("windowPeekSearchQuery"));
        search && search->isVisibleTo(view)) {
        EXPECT_GE(search->width(), 160);
    }

    // No column hides under the scroll bar or past the card's edge.
    auto *scroll = view->findChild<QScrollArea *>(QStringLiteral("windowPeekGrid"));
    if (!scroll) scroll = view->findChild<QScrollArea *>(QStringLiteral("windowPeekList"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_GE(scroll->viewport()->width(), scroll->widget()->width()) << "the items are cut at the right";
    const auto &session = *rig.controller->session();
    for (int i = 0; i < int(session.filtered.size()); ++i) {
        QWidget *item = view->itemWidget(i);
        if (!item) continue;
        EXPECT_TRUE(item->parentWidget()->rect().contains(item->geometry()))
            << "entry " << i << " lies outside the scrolled content";
        if (auto *tile = qobject_cast<WindowPeekTile *>(item))
            expectCaptionsFit(tile, font(11, QFont::DemiBold), font(10, QFont::Normal));
        else if (auto *row = qobject_cast<WindowPeekRow *>(item))
            expectCaptionsFit(row, font(13, QFont::Medium), font(11, QFont::Normal));
    }
    if (const QString dir = qEnvironmentVariable("VELLUMARK_SWITCHER_LAYOUT_SHOTS"); !dir.isEmpty())
        panel->grab().save(QDir(dir).filePath(
            QStringLiteral("switcher-%1%2.png").arg(GetParam().windows).arg(GetParam().arranging ? "-arrange" : "")));
    rig.controller->dismiss(false);
}

INSTANTIATE_TEST_SUITE_P(Switcher, PanelLayout,
                         ::testing::Values(LayoutCase{1, false}, LayoutCase{2, false}, LayoutCase{10, false},
                                           LayoutCase{30, false}, LayoutCase{40, false}, LayoutCase{1, true},
                                           LayoutCase{10, true}),
                         [](const auto &p) {
                             return std::to_string(p.param.windows) + (p.param.arranging ? "Arranging" : "");
                         });

// Five hundred windows: the panel comes up with every entry at once, makes
// tiles only for what is in view (more as the list scrolls), and a picture
// that arrives redraws its own tile without a rebuild of the panel.
// Counts the paints of each widget it watches.
class PaintCounter : public QObject {
public:
    void watch(QWidget *w) { w->installEventFilter(this); }
    int paints(QObject *w) const { return m_paints.value(w); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) ++m_paints[watched];
        return false;
    }

private:
    QHash<QObject *, int> m_paints;
};

// Each picture as it arrives repaints its own tile and no other: with many
// windows, refreshing every tile for every picture is what made the panel
// crawl while its pictures came.
TEST(SwitcherPanel, EachArrivingPictureRepaintsOnlyItsOwnTile)
{
    SwitcherRig rig;
    const auto list = manyWindows(12);
    rig.presentHeld(list);
    WindowPeekView *view = rig.controller->panel()->view();
    QCoreApplication::processEvents();
    PaintCounter counter;
    std::vector<QWidget *> tiles;
    for (int i = 0; i < 12; ++i) {
        ASSERT_NE(view->itemWidget(i), nullptr);
        tiles.push_back(view->itemWidget(i));
        counter.watch(tiles.back());
    }
    QImage picture(480, 300, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(30, 140, 90));
    for (int i = 0; i < 12; ++i) {
        std::vector<int> before;
        for (QWidget *t : tiles) before.push_back(counter.paints(t));
        const uint32_t window = rig.controller->session()->filtered[size_t(i)].windowID;
        rig.pictures.onImage(window, picture);
        QCoreApplication::processEvents();
        for (int j = 0; j < 12; ++j)
            EXPECT_EQ(counter.paints(tiles[size_t(j)]) - before[size_t(j)], i == j ? 1 : 0)
                << "tile " << j << " after the picture of tile " << i;
    }
    rig.controller->dismiss(false);
}

TEST(SwitcherPanel, FiveHundredWindowsShowAtOnceAndPicturesFillInTileByTile)
{
    SwitcherRig rig;
    const auto list = manyWindows(500);
    rig.presentHeld(list);
    ASSERT_TRUE(rig.controller->isPresented());
    WindowPeekView *view = rig.controller->panel()->view();
    QCoreApplication::processEvents();
    EXPECT_EQ(view->findChild<QLabel *>(QStringLiteral("windowPeekCount"))->text(), QStringLiteral("500"));
    int made = 0;
    for (int i = 0; i < 500; ++i) made += view->itemWidget(i) ? 1 : 0;
    EXPECT_GT(made, 0);
    EXPECT_LT(made, 100) << "rows were made for windows far out of view";
    ASSERT_NE(view->itemWidget(0), nullptr);
    EXPECT_EQ(static_cast<WindowPeekRow *>(view->itemWidget(0))->state().entry.displayTitle(), QStringLiteral("Window 1"));

    ASSERT_EQ(rig.pictures.requests.size(), 1u);
    EXPECT_EQ(rig.pictures.requests[0].size(), 500u) << "not every window's picture was asked for";
    QSignalSpy changed(rig.controller.get(), &WindowPeekController::changed);
    QImage picture(480, 300, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(30, 140, 90));
    for (const auto &entry : list) rig.pictures.onImage(entry.windowID, picture);
    EXPECT_EQ(changed.count(), 0) << "each picture rebuilt the whole panel";
    EXPECT_EQ(static_cast<WindowPeekRow *>(view->itemWidget(0))->state().accessibleValue(),
              QStringLiteral("window preview"));

    // Scrolled to the end: the last rows are made, with their titles and the
    // pictures that came while they were out of view.
    auto *scroll = view->findChild<QScrollArea *>(QStringLiteral("windowPeekList"));
    ASSERT_NE(scroll, nullptr);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QWidget *last = view->itemWidget(499);
    ASSERT_NE(last, nullptr) << "the last row was never made";
    const auto &state = static_cast<WindowPeekRow *>(last)->state();
    EXPECT_EQ(state.entry.displayTitle(), QStringLiteral("Window 500"));
    EXPECT_EQ(state.accessibleValue(), QStringLiteral("window preview"));
    rig.controller->dismiss(false);
}

}  // namespace
