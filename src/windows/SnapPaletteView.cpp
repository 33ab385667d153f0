/*
 * Lays out the palette from top to bottom: header, button grid, hint. The constructor makes all
 * the buttons first, derives the column count from the widest one, and only then fills the grid,
 * either directly or inside a scroll area. Clicks leave through the two callbacks passed in; the
 * view itself closes nothing. fittingHeight() lets the owner size its window before deciding
 * whether scrolling is needed.
 */
#include "windows/SnapPaletteView.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace {
constexpr int kInset = 16;
constexpr int kSpacing = 12;
constexpr int kCellSpacing = 8;
constexpr int kMinColumnWidth = 120;
constexpr int kMinButtonHeight = 36;

QFont systemFont(double points, QFont::Weight weight)
{
    QFont f;
    f.setPointSizeF(points);
    f.setWeight(weight);
    return f;
}

void identify(QWidget *w, const QString &id)
{
    w->setObjectName(id);
    w->setAccessibleName(id);
}

// As many columns as the width holds, each as wide as the widest button
// needs (and no narrower than the minimum), so no title is cut.
int adaptiveColumns(int width, int widestButton)
{
    const int column = std::max(kMinColumnWidth, widestButton);
    // n columns have only n − 1 gaps, so one gap is added to the width before dividing. With a
    // width of 488 and a widest button of 100, the column is 120 and 496 / 128 gives 3; a widest
    // button of 160 gives 2. The result is at least 1 because the caller divides by it.
    return std::max(1, (width + kCellSpacing) / (column + kCellSpacing));
}
}  // namespace

const std::vector<WindowSnapAction> &SnapPaletteView::paletteActions()
{
    using A = WindowSnapAction;
    // Built once and kept for the life of the program, so the returned reference stays valid.
    // Reordering the list moves the buttons.
    static const std::vector<A> list{
        A::leftHalf,  A::rightHalf,      A::topHalf,         A::bottomHalf,    A::topLeft,        A::topRight,
        A::bottomLeft, A::bottomRight,   A::firstThird,      A::centerThird,   A::lastThird,      A::leftTwoThirds,
        A::rightTwoThirds, A::maximize,  A::center,          A::maximizeHeight, A::maximizeWidth, A::grid2x2BL,
        A::grid2x2BR, A::grid2x2TL,      A::grid2x2TR,       A::firstSixth,    A::lastSixth,      A::leftFiveSixths,
        A::rightFiveSixths, A::nextDisplay, A::previousDisplay, A::cycleLeft,  A::restore,
    };
    return list;
}

SnapPaletteView::SnapPaletteView(bool scrolls, std::function<void(WindowSnapAction)> onSelect,
                                 std::function<void()> onClose, const std::vector<WindowSnapAction> &actions,
                                 QWidget *parent)
    : QWidget(parent), m_scrolls(scrolls)
{
    identify(this, QStringLiteral("snapPaletteView"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(kInset, kInset, kInset, kInset);
    stack->setSpacing(kSpacing);

    auto *header = new QHBoxLayout;
    auto *heading = new QLabel(QStringLiteral("Snap palette"));
    heading->setFont(systemFont(16, QFont::DemiBold));
    header->addWidget(heading);
    header->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("Close"));
    identify(close, QStringLiteral("snapPaletteClose"));
    connect(close, &QPushButton::clicked, this, [onClose] {
        if (onClose) onClose();
    });
    header->addWidget(close);
    stack->addLayout(header);

    auto *gridHost = new QWidget;
    auto *grid = new QGridLayout(gridHost);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(kCellSpacing);
    grid->setVerticalSpacing(kCellSpacing);
    // Collected here because no button can be given a cell until the widest is known.
    std::vector<QPushButton *> buttons;
    int widest = 0;
    for (const WindowSnapAction action : actions) {
        auto *button = new QPushButton(title(action));
        identify(button, QStringLiteral("snapPalette-") + rawValue(action));
        // Set before sizeHint() is read below, so that the width is measured in the font that is
        // shown.
        button->setFont(systemFont(11, QFont::Medium));
        button->setMinimumHeight(kMinButtonHeight);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(button, &QPushButton::clicked, this, [onSelect, action] {
            if (onSelect) onSelect(action);
        });
        widest = std::max(widest, button->sizeHint().width());
        buttons.push_back(button);
    }
    // The scroll bar, when there is one, takes its width from the grid's.
    const int room = kWidth - 2 * kInset - (m_scrolls ? style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0);
    const int columns = adaptiveColumns(room, widest);
    // Row by row: with 3 columns, button 7 lands in row 2, column 1, and the 29 palette actions
    // fill 10 rows.
    for (size_t i = 0; i < buttons.size(); ++i)
        grid->addWidget(buttons[i], static_cast<int>(i) / columns, static_cast<int>(i) % columns);
    // Equal stretch shares spare width evenly, so the columns stay aligned.
    for (int c = 0; c < columns; ++c) grid->setColumnStretch(c, 1);

    if (m_scrolls) {
        auto *scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("snapPaletteScroll"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Always on, because the column count has already given up the bar's width.
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        scroll->setWidget(gridHost);
        // The stretch hands all spare height to the scroll area. Without scrolling, the stretch
        // added at the end takes it instead, which keeps the buttons from spreading out.
        stack->addWidget(scroll, 1);
    } else {
        stack->addWidget(gridHost);
    }

    // What moving a window takes here: a window manager that takes move
    // requests from other programs.
    auto *hint = new QLabel(QStringLiteral("Focus another app’s window first. Needs an EWMH window manager on X11."));
    hint->setObjectName(QStringLiteral("snapPaletteHint"));
    hint->setWordWrap(true);
    hint->setFont(systemFont(10, QFont::Normal));
    QPalette p = hint->palette();
    p.setColor(QPalette::WindowText, p.color(QPalette::PlaceholderText));
    hint->setPalette(p);
    stack->addWidget(hint);
    if (!m_scrolls) stack->addStretch(1);
}

// The hint wraps, so the height depends on the width and is asked for at kWidth; the layout's
// minimum is the lower bound. Call it on a view built without scrolling, since a scroll area
// doesn't report the full height of its grid.
int SnapPaletteView::fittingHeight() const
{
    const int h = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(kWidth) : layout()->totalSizeHint().height();
    return std::max(h, layout()->totalMinimumSize().height());
}
