#include "switcher/SwitcherPanelView.h"

#include "switcher/SwitcherController.h"
#include "switcher/SwitcherRow.h"
#include "switcher/SwitcherSearchField.h"
#include "switcher/SwitcherTile.h"
#include "switcher/WindowPeekCapture.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kSpacing = 12;

QLabel *secondaryLabel(QWidget *parent, const QString &name, double pt, QFont::Weight weight)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setPointSizeF(pt);
    f.setWeight(weight);
    label->setFont(f);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, windowpeekitem::secondaryText());
    label->setPalette(pal);
    return label;
}

const WindowPeekArrangePreset kGroupPresets[] = {WindowPeekArrangePreset::tile, WindowPeekArrangePreset::cascade,
                                                 WindowPeekArrangePreset::splitLeftRight,
                                                 WindowPeekArrangePreset::thirds, WindowPeekArrangePreset::quarters};
const WindowPeekArrangePreset kSlotPresets[] = {
    WindowPeekArrangePreset::leftHalf,  WindowPeekArrangePreset::rightHalf,   WindowPeekArrangePreset::topHalf,
    WindowPeekArrangePreset::bottomHalf, WindowPeekArrangePreset::topLeft,    WindowPeekArrangePreset::topRight,
    WindowPeekArrangePreset::bottomLeft, WindowPeekArrangePreset::bottomRight, WindowPeekArrangePreset::center,
    WindowPeekArrangePreset::maximize};

QString styleName(WindowPeekStyle style)
{
    switch (style) {
    case WindowPeekStyle::thumbnails: return QStringLiteral("Thumbnails");
    case WindowPeekStyle::appIcons: return QStringLiteral("App Icons");
    case WindowPeekStyle::titles: return QStringLiteral("Titles");
    }
    return {};
}

}  // namespace

WindowPeekView::WindowPeekView(WindowPeekController *controller, const QSizeF &maxPanel, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_maxPanel(maxPanel)
{
    setObjectName(QStringLiteral("windowPeekView"));
    setAccessibleName(QStringLiteral("windowPeekView"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 0);
    auto *progressBox = new QWidget(this);
    auto *progressLayout = new QVBoxLayout(progressBox);
    progressLayout->setContentsMargins(40, 40, 40, 40);
    progressLayout->addWidget(m_progress);
    root->addWidget(progressBox);

    m_card = new QWidget(this);
    auto *card = new QVBoxLayout(m_card);
    card->setContentsMargins(16, 16, 16, 16);
    card->setSpacing(kSpacing);
    root->addWidget(m_card);
    buildHeader();
    buildToolbar();
    m_scroll = new QScrollArea(m_card);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(false);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);
    m_items = new QWidget;
    m_items->setAutoFillBackground(false);
    m_scroll->setWidget(m_items);
    card->addWidget(m_scroll, 1);
    auto *footer = new QHBoxLayout;
    m_footerRow = footer;
    m_help = secondaryLabel(m_card, QStringLiteral("windowPeekHelp"), 10, QFont::Normal);
    m_styleLabel = secondaryLabel(m_card, QStringLiteral("windowPeekStyleLabel"), 10, QFont::Medium);
    footer->addWidget(m_help);
    footer->addStretch(1);
    footer->addWidget(m_styleLabel);
    card->addLayout(footer);

    connect(m_controller, &WindowPeekController::changed, this, &WindowPeekView::refresh);
    connect(m_controller, &WindowPeekController::thumbnailStored, this, &WindowPeekView::showPicture);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &WindowPeekView::buildVisibleItems);
    connect(m_scroll->horizontalScrollBar(), &QScrollBar::valueChanged, this, &WindowPeekView::buildVisibleItems);
    refresh();
}

void WindowPeekView::buildHeader()
{
    auto *header = new QHBoxLayout;
    m_headerRow = header;
    header->setSpacing(10);
    m_title = secondaryLabel(m_card, QStringLiteral("windowPeekTitle"), 13, QFont::DemiBold);
    m_search = new WindowPeekSearchField(m_card);
    m_search->onText = [this](const QString &text) { m_controller->setQuery(text); };
    m_search->onFocused = [this](bool focused) { m_controller->setSearchFieldFocused(focused); };
    m_search->onSubmit = [this] { m_controller->commitSelection(); };
    m_search->onMove = [this](WindowPeekNavDirection d) { m_controller->moveSelection(d); };
    m_arrangeCount = secondaryLabel(m_card, QStringLiteral("windowPeekArrangeCount"), 11, QFont::DemiBold);
    m_count = secondaryLabel(m_card, QStringLiteral("windowPeekCount"), 11, QFont::DemiBold);
    m_count->setAccessibleName(QStringLiteral("windowPeekCount"));
    m_arrangeToggle = new QPushButton(m_card);
    m_arrangeToggle->setObjectName(QStringLiteral("windowPeekArrangeToggle"));
    m_arrangeToggle->setFocusPolicy(Qt::NoFocus);
    connect(m_arrangeToggle, &QPushButton::clicked, m_controller, &WindowPeekController::toggleArrangeMode);
    m_close = new QPushButton(QStringLiteral("Close"), m_card);
    m_close->setObjectName(QStringLiteral("windowPeekClose"));
    m_close->setFlat(true);
    m_close->setFocusPolicy(Qt::NoFocus);
    connect(m_close, &QPushButton::clicked, m_controller, [this] { m_controller->dismiss(true); });
    header->addWidget(m_title);
    header->addWidget(m_search);
    header->addWidget(m_arrangeCount);
    header->addStretch(1);
    header->addWidget(m_count);
    header->addWidget(m_arrangeToggle);
    header->addWidget(m_close);
    static_cast<QVBoxLayout *>(m_card->layout())->addLayout(header);
}

QPushButton *WindowPeekView::makePresetButton(WindowPeekArrangePreset preset)
{
    auto *button = new QPushButton(title(preset), m_toolbar);
    button->setObjectName(QStringLiteral("windowPeekArrange-") + rawValue(preset));
    button->setAccessibleName(title(preset));
    button->setFocusPolicy(Qt::NoFocus);
    auto *opacity = new QGraphicsOpacityEffect(button);
    button->setGraphicsEffect(opacity);
    connect(button, &QPushButton::clicked, m_controller, [this, preset] { m_controller->applyArrange(preset); });
    m_presets.emplace_back(preset, button);
    return button;
}

void WindowPeekView::buildToolbar()
{
    m_toolbar = new QWidget(m_card);
    m_toolbar->setObjectName(QStringLiteral("windowPeekArrangeToolbar"));
    auto *column = new QVBoxLayout(m_toolbar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_hint = secondaryLabel(m_toolbar, QStringLiteral("windowPeekArrangeHint"), 10, QFont::Normal);
    m_hint->setWordWrap(true);
    column->addWidget(m_hint);
    auto *groups = new QHBoxLayout;
    groups->setSpacing(6);
    for (auto preset : kGroupPresets) groups->addWidget(makePresetButton(preset));
    groups->addStretch(1);
    m_clear = new QPushButton(QStringLiteral("Clear"), m_toolbar);
    m_clear->setObjectName(QStringLiteral("windowPeekArrangeClear"));
    m_clear->setFlat(true);
    m_clear->setFocusPolicy(Qt::NoFocus);
    connect(m_clear, &QPushButton::clicked, m_controller, &WindowPeekController::clearMarks);
    groups->addWidget(m_clear);
    column->addLayout(groups);
    auto *strip = new QScrollArea(m_toolbar);
    strip->setObjectName(QStringLiteral("windowPeekArrangeSlots"));
    strip->setFrameShape(QFrame::NoFrame);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *slotStrip = new QWidget;
    auto *slotRow = new QHBoxLayout(slotStrip);
    slotRow->setContentsMargins(0, 0, 0, 0);
    slotRow->setSpacing(6);
    for (auto preset : kSlotPresets) slotRow->addWidget(makePresetButton(preset));
    strip->setWidget(slotStrip);
    strip->setFixedHeight(slotStrip->sizeHint().height());
    column->addWidget(strip);
    static_cast<QVBoxLayout *>(m_card->layout())->addWidget(m_toolbar);
}

QSize WindowPeekView::cardSize() const
{
    const auto &session = m_controller->session();
    if (!session) return QSize(200, 120);
    const bool arranging = session->mode == WindowPeekMode::arrange;
    QSizeF size = session->layout(m_maxPanel).panelSize;
    double maxHeight = m_maxPanel.height();
    if (arranging) {
        size.rheight() += kWindowPeekArrangeExtraHeight;
        maxHeight += kWindowPeekArrangeExtraHeight;
    }
    // The layout allows a fixed height for the header, the footer and the
    // margins; this toolkit's fonts may need more or less. The content area
    // keeps what the layout gives it, and the card never outgrows the screen.
    int chrome = 32 + 2 * kSpacing + m_headerRow->sizeHint().height() + m_footerRow->sizeHint().height();
    if (arranging) chrome += kSpacing + m_toolbar->sizeHint().height();
    const int needed = chrome + m_items->height() + 2;
    const double height = std::min(std::max(size.height(), double(needed)), maxHeight);
    // Never narrower than what the header, the footer and the toolbar need
    // to show their texts whole: with one or two windows the tiles alone
    // would make the card too narrow for them.
    int least = std::max(m_headerRow->minimumSize().width(), m_footerRow->minimumSize().width());
    if (arranging) least = std::max(least, m_toolbar->minimumSizeHint().width());
    // A list taller than the card scrolls: its scroll bar takes room beside
    // the tiles rather than over their last column.
    int content = m_items->width();
    if (needed > maxHeight) content += m_scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroll);
    least = std::max(least, content);
    const double width = std::min(std::max(size.width(), double(least + 32)), m_maxPanel.width());
    return QSize(qRound(width), qRound(height));
}

void WindowPeekView::refresh()
{
    const auto &session = m_controller->session();
    m_progress->parentWidget()->setVisible(!session);
    m_card->setVisible(session.has_value());
    if (!session) return;
    // Pictures live in the controller's cache, which is not published: the
    // epoch it raises for every stored picture is what makes a rebuild show
    // one that arrived after the panel opened.
    (void)m_controller->thumbnailEpoch();
    const WindowPeekLayout layout = session->layout(m_maxPanel);
    const bool arranging = session->mode == WindowPeekMode::arrange;

    m_title->setText(arranging ? QStringLiteral("Arrange") : QStringLiteral("Switcher"));
    m_search->setVisible(!arranging && session->searchEnabled);
    if (m_search->isVisibleTo(m_card)) m_search->showState(session->query, m_controller->isSearchFieldFocused());
    m_arrangeCount->setVisible(arranging);
    m_arrangeCount->setText(QStringLiteral("%1 selected").arg(session->markedIDs.size()));
    m_count->setText(QString::number(session->filtered.size()));
    m_arrangeToggle->setText(arranging ? QStringLiteral("Done") : QStringLiteral("Arrange"));
    m_toolbar->setVisible(arranging);
    if (arranging) refreshToolbar();
    m_help->setText(arranging ? QStringLiteral("Highlight a window · click Maximize / Thirds / … · the Switcher "
                                               "closes so you can see the layout")
                    : session->style == WindowPeekStyle::thumbnails
                        ? QStringLiteral("Type to search · ⌫ delete · ←→ navigate · ↩ select · Esc clears / dismisses")
                        : QStringLiteral("Type to search · ←→ navigate · ↩ select · Esc dismiss"));
    m_styleLabel->setText(arranging ? QStringLiteral("Arrange") : styleName(session->style));
    m_windowControls = m_controller->preferences ? m_controller->preferences().showWindowControls : true;
    refreshItems(layout);
    const QSize card = cardSize();
    if (card != size()) {
        setFixedSize(card);
        emit cardSizeChanged();
    }
    update();
}

void WindowPeekView::refreshToolbar()
{
    const auto &session = *m_controller->session();
    const auto marked = session.markedIDs.size();
    m_hint->setText(marked < 2 ? QStringLiteral("Maximize / Left / … snaps the highlighted window. Thirds / Tile use "
                                                "the next windows in the list (or click tiles to mark).")
                               : QStringLiteral("Moving %1 marked windows").arg(marked));
    m_clear->setEnabled(marked > 0);
    const bool hasSelection = session.selectedEntry().has_value();
    for (auto &[preset, button] : m_presets) {
        const bool group = minimumWindowCount(preset) >= 2;
        const bool usable = group ? (session.filtered.size() >= 2 || marked >= 2) : (marked == 1 || hasSelection);
        static_cast<QGraphicsOpacityEffect *>(button->graphicsEffect())->setOpacity(usable ? 1.0 : 0.45);
        button->setAttribute(Qt::WA_TransparentForMouseEvents, !usable);
    }
}

void WindowPeekView::refreshItems(const WindowPeekLayout &layout)
{
    const auto &session = *m_controller->session();
    const bool list = layout.isList || session.style == WindowPeekStyle::titles;
    m_scroll->setObjectName(list ? QStringLiteral("windowPeekList") : QStringLiteral("windowPeekGrid"));
    QStringList ids;
    ids.reserve(static_cast<qsizetype>(session.filtered.size()));
    for (const auto &entry : session.filtered) ids << entry.id;
    const QString shape = QStringLiteral("%1/%2/%3x%4/%5/%6")
                              .arg(list)
                              .arg(int(session.style))
                              .arg(layout.tileSize.width())
                              .arg(layout.tileSize.height())
                              .arg(layout.columns)
                              .arg(int(layout.isList));
    if (ids != m_builtIDs || shape != m_builtShape) {
        for (QWidget *w : m_itemWidgets)
            if (w) w->deleteLater();
        m_itemWidgets.assign(session.filtered.size(), nullptr);
        m_builtIDs = ids;
        m_builtShape = shape;
    }
    m_grid.list = list;
    m_grid.horizontal = list && layout.isList && session.listDirection == WindowPeekListDirection::horizontal;
    m_grid.columns = std::max(layout.columns, 1);
    m_grid.tileSize = layout.tileSize;
    m_grid.item = list ? QSize(qRound(layout.tileSize.width()), WindowPeekRow::rowHeight())
                       : WindowPeekTile::sizeFor(layout.tileSize, session.style);
    QRect all;
    for (int i = 0; i < static_cast<int>(session.filtered.size()); ++i) all |= itemRect(i);
    m_items->resize(all.isEmpty() ? QSize(0, 0) : QSize(all.right() + 1, all.bottom() + 1));
    // The items already made show the new state; the rest are made when they
    // scroll into view.
    for (size_t i = 0; i < m_itemWidgets.size(); ++i)
        if (m_itemWidgets[i]) applyState(static_cast<int>(i));
    buildVisibleItems();
}

QRect WindowPeekView::itemRect(int index) const
{
    if (m_grid.list) {
        const QPoint at = m_grid.horizontal ? QPoint(index * (m_grid.item.width() + kSpacing), 0)
                                            : QPoint(0, index * (m_grid.item.height() + 8));
        return QRect(at, m_grid.item);
    }
    const int col = index % m_grid.columns, row = index / m_grid.columns;
    return QRect(QPoint(col * m_grid.item.width(), row * m_grid.item.height()), m_grid.item);
}

WindowPeekItemState WindowPeekView::itemState(int index) const
{
    const auto &session = *m_controller->session();
    WindowPeekItemState state;
    state.entry = session.filtered[size_t(index)];
    state.index = index;
    state.selected = index == session.selectedIndex;
    const auto markAt = session.markedIDs.indexOf(state.entry.id);
    state.marked = markAt >= 0;
    state.markNumber = static_cast<int>(markAt) + 1;
    state.arranging = session.mode == WindowPeekMode::arrange;
    state.style = session.style;
    state.tileSize = m_grid.tileSize;
    // Only pictures that are not blank enter the cache.
    state.picture = m_controller->thumbnailCache().value(state.entry.windowID);
    state.usablePicture = !state.picture.isNull();
    state.icon = m_controller->appIcon(state.entry);
    state.windowControls = m_windowControls;
    return state;
}

void WindowPeekView::applyState(int index)
{
    QWidget *item = m_itemWidgets[size_t(index)];
    if (m_grid.list) static_cast<WindowPeekRow *>(item)->setState(itemState(index));
    else static_cast<WindowPeekTile *>(item)->setState(itemState(index));
    item->move(itemRect(index).topLeft());
}

void WindowPeekView::buildVisibleItems()
{
    if (!m_controller->session()) return;
    // What the scroll area shows, and as much again beyond it; before the
    // first layout the viewport's size is not known, so the panel's largest.
    const QSize viewport = m_scroll->viewport()->size().expandedTo(m_maxPanel.toSize());
    const QPoint offset(m_scroll->horizontalScrollBar()->value(), m_scroll->verticalScrollBar()->value());
    const QRect wanted = QRect(offset, viewport).adjusted(-viewport.width(), -viewport.height(), viewport.width(),
                                                          viewport.height());
    for (size_t i = 0; i < m_itemWidgets.size(); ++i) {
        if (m_itemWidgets[i] || !itemRect(static_cast<int>(i)).intersects(wanted)) continue;
        m_itemWidgets[i] = m_grid.list ? static_cast<QWidget *>(new WindowPeekRow(m_controller, m_items))
                                       : static_cast<QWidget *>(new WindowPeekTile(m_controller, m_items));
        applyState(static_cast<int>(i));
        m_itemWidgets[i]->show();
    }
}

void WindowPeekView::showPicture(uint32_t windowID)
{
    const auto &session = m_controller->session();
    if (!session) return;
    for (size_t i = 0; i < session->filtered.size() && i < m_itemWidgets.size(); ++i)
        if (session->filtered[i].windowID == windowID && m_itemWidgets[i]) applyState(static_cast<int>(i));
}

QWidget *WindowPeekView::itemWidget(int index) const
{
    return index >= 0 && size_t(index) < m_itemWidgets.size() ? m_itemWidgets[size_t(index)] : nullptr;
}

void WindowPeekView::paintEvent(QPaintEvent *)
{
    if (!m_controller->session()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(card, 16, 16);
    // Without a compositing manager nothing behind the window shows through:
    // the card is drawn opaque.
    p.fillPath(shape, m_translucent ? QColor(246, 246, 248, 225) : QColor(246, 246, 248));
    p.setPen(QPen(windowpeekitem::primary(12), 1));
    p.drawPath(shape);
}
