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
    return QSize(qRound(size.width()), qRound(height));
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
    for (const auto &entry : session.filtered) ids << entry.id;
    const QString shape = QStringLiteral("%1/%2/%3x%4/%5/%6")
                              .arg(list)
                              .arg(int(session.style))
                              .arg(layout.tileSize.width())
                              .arg(layout.tileSize.height())
                              .arg(layout.columns)
                              .arg(int(layout.isList));
    if (ids != m_builtIDs || shape != m_builtShape) {
        for (QWidget *w : m_itemWidgets) w->deleteLater();
        m_itemWidgets.clear();
        for (size_t i = 0; i < session.filtered.size(); ++i) {
            QWidget *item = list ? static_cast<QWidget *>(new WindowPeekRow(m_controller, m_items))
                                 : static_cast<QWidget *>(new WindowPeekTile(m_controller, m_items));
            m_itemWidgets.push_back(item);
        }
        m_builtIDs = ids;
        m_builtShape = shape;
    }
    const bool controls = m_controller->preferences ? m_controller->preferences().showWindowControls : true;
    const int columns = std::max(layout.columns, 1);
    int width = 0, height = 0;
    for (size_t i = 0; i < session.filtered.size(); ++i) {
        WindowPeekItemState state;
        state.entry = session.filtered[i];
        state.index = static_cast<int>(i);
        state.selected = state.index == session.selectedIndex;
        const auto markAt = session.markedIDs.indexOf(state.entry.id);
        state.marked = markAt >= 0;
        state.markNumber = static_cast<int>(markAt) + 1;
        state.arranging = session.mode == WindowPeekMode::arrange;
        state.style = session.style;
        state.tileSize = layout.tileSize;
        state.picture = m_controller->thumbnailCache().value(state.entry.windowID);
        state.usablePicture = !state.picture.isNull() && !WindowPeekCapture::isBlank(state.picture);
        state.icon = m_controller->appIcon(state.entry);
        state.windowControls = controls;
        QWidget *item = m_itemWidgets[i];
        if (list) {
            auto *row = static_cast<WindowPeekRow *>(item);
            row->setState(state);
            const bool horizontal = session.listDirection == WindowPeekListDirection::horizontal && layout.isList;
            const QPoint at = horizontal ? QPoint(int(i) * (row->width() + kSpacing), 0)
                                         : QPoint(0, int(i) * (row->height() + 8));
            row->move(at);
            width = std::max(width, at.x() + row->width());
            height = std::max(height, at.y() + row->height());
        } else {
            auto *tile = static_cast<WindowPeekTile *>(item);
            tile->setState(state);
            const int col = int(i) % columns, row = int(i) / columns;
            const QPoint at(col * (tile->width()), row * (tile->height()));
            tile->move(at);
            width = std::max(width, at.x() + tile->width());
            height = std::max(height, at.y() + tile->height());
        }
        item->show();
    }
    m_items->resize(width, height);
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
