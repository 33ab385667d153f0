/*
 * Paints one entry as a list row: a rounded background, a small preview at the left, two elided
 * lines of text, and a close button or mark number at the right. setState copies the entry's state
 * in, then sizes the row and places its children; paintEvent, the nested Preview and the mouse
 * handlers read that stored copy. The text boxes are worked out from where the button or badge
 * stands, so the state has to be set before they mean anything. Clicks are handed to the
 * controller, and nothing here changes the state by itself.
 */
#include "switcher/SwitcherRow.h"

#include "switcher/SwitcherController.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {

constexpr int kPadX = 10;
constexpr int kPadY = 8;

// The family is left at the application's default, so text measured with these fonts matches what
// paintEvent draws.
QFont itemFont(double pt, QFont::Weight weight)
{
    QFont f;
    f.setPointSizeF(pt);
    f.setWeight(weight);
    return f;
}

QFont titleFont() { return itemFont(13, QFont::Medium); }
QFont ownerFont() { return itemFont(11, QFont::Normal); }

}  // namespace

// Being nested, it can read the row's private m_state, so it keeps no copy of its own. It handles
// no mouse events, and a press on the preview therefore reaches the row.
class WindowPeekRow::Preview : public QWidget {
public:
    explicit Preview(WindowPeekRow *row) : QWidget(row), m_row(row) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        const WindowPeekItemState &s = m_row->m_state;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF box = rect();
        QPainterPath shape;
        shape.addRoundedRect(box, 6, 6);
        QColor back = palette().color(QPalette::Button);
        back.setAlphaF(0.7);
        p.fillPath(shape, back);
        if (s.usablePicture) {
            // The picture is scaled to cover the box, so it usually hangs over on one axis:
            // 1920x1080 in 52x34 becomes about 60x34, some 4 px too wide at either side. The clip
            // cuts that off and rounds the corners.
            p.setClipPath(shape);
            const QSizeF scaled = QSizeF(s.picture.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
            p.drawImage(QRectF(box.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled), s.picture);
        } else if (!s.icon.isNull()) {
            const QSizeF fitted = QSizeF(s.icon.size()).scaled(QSizeF(26, 26), Qt::KeepAspectRatio);
            p.drawImage(QRectF(box.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), s.icon);
        } else {
            p.setPen(QPen(windowpeekitem::secondaryText(), 1.5));
            const QRectF glyph(box.center() - QPointF(9, 7), QSizeF(18, 14));
            p.drawRoundedRect(glyph, 2, 2);
            p.drawLine(glyph.topLeft() + QPointF(0, 4), glyph.topRight() + QPointF(0, 4));
        }
    }

private:
    // Also the Qt parent, which destroys the preview with itself, so the pointer holds for the
    // preview's whole life.
    WindowPeekRow *m_row;
};

WindowPeekRow::WindowPeekRow(WindowPeekController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    m_preview = new Preview(this);
    m_preview->setFixedSize(kPreviewWidth, kPreviewHeight);
    m_close = windowpeekitem::makeWindowButton(this, true, QString());
    // The entry is read at the click, not at the connection, so this one connection stays right
    // after setState brings in another entry.
    connect(m_close, &QToolButton::clicked, this, [this] {
        m_controller->performAction(WindowPeekEntryAction::close, m_state.entry);
    });
}

void WindowPeekRow::setState(const WindowPeekItemState &state)
{
    m_state = state;
    const QString &id = state.entry.id;
    setObjectName(QStringLiteral("windowPeekTile-") + id);
    m_preview->setObjectName(QStringLiteral("windowPeekPreview-") + id);
    m_close->setObjectName(QStringLiteral("windowPeekClose-") + id);
    if (m_mark) m_mark->setObjectName(QStringLiteral("windowPeekMark-") + id);
    setProperty("selected", state.selected);
    const int height = rowHeight();
    // Must come before the children are placed: the positions below are taken from width(), which
    // this call changes.
    setFixedSize(qRound(state.tileSize.width()), height);
    m_preview->move(kPadX, (height - kPreviewHeight) / 2);
    const bool controls = !state.arranging && state.windowControls;
    m_close->setVisible(controls);
    m_close->move(width() - kPadX - m_close->width(), (height - m_close->height()) / 2);
    // Marks show only while arranging: made the first time one is needed.
    if (state.arranging && state.marked && !m_mark) m_mark = windowpeekitem::makeMarkBadge(this, id);
    if (m_mark) m_mark->setVisible(state.arranging && state.marked);
    if (state.arranging && state.marked) {
        m_mark->setText(QString::number(state.markNumber));
        // The badge's width follows its digits, so it is resized to the new number before its
        // right edge is lined up.
        m_mark->adjustSize();
        m_mark->move(width() - kPadX - m_mark->width(), (height - m_mark->height()) / 2);
    }
    update();
    m_preview->update();
}

void WindowPeekRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = windowpeekitem::accent();
    if (m_state.selected || m_state.marked) fill.setAlphaF(0.22);
    else fill = windowpeekitem::primary(5);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 10, 10);

    QString title = m_state.entry.displayTitle();
    // Without this a title holding a line break would be drawn as several lines and spill out of
    // its one-line box.
    title.replace(u'\n', u' ');
    const QRect titleBox = titleRect();
    const QRect ownerBox = ownerRect();
    p.setFont(titleFont());
    p.setPen(QColor(0, 0, 0, 220));
    p.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(titleFont()).elidedText(title, Qt::ElideRight, titleBox.width()));
    p.setFont(ownerFont());
    p.setPen(windowpeekitem::secondaryText());
    p.drawText(ownerBox, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(ownerFont()).elidedText(m_state.entry.ownerName, Qt::ElideRight, ownerBox.width()));
}

int WindowPeekRow::rowHeight()
{
    // With text lines of 17 and 14 px the text needs 33, so the 34 px preview decides and the row
    // is 34 + 16 = 50; larger fonts make the row grow.
    return std::max(kPreviewHeight,
                    QFontMetrics(titleFont()).height() + 2 + QFontMetrics(ownerFont()).height()) + 2 * kPadY;
}

QRect WindowPeekRow::titleRect() const
{
    const int titleH = QFontMetrics(titleFont()).height();
    const int ownerH = QFontMetrics(ownerFont()).height();
    const int left = kPadX + kPreviewWidth + 10;
    // isVisibleTo asks whether the child would show once the row does, so the answer is right even
    // before the row is on screen. In a row 400 wide the close button starts at 370, and the text
    // runs from 72 to 360.
    const int right =
        (m_close->isVisibleTo(this) ? m_close->x() : m_mark && m_mark->isVisibleTo(this) ? m_mark->x() : width() - kPadX) - 10;
    return QRect(left, (height() - titleH - 2 - ownerH) / 2, right - left, titleH);
}

QRect WindowPeekRow::ownerRect() const
{
    const QRect title = titleRect();
    // QRect's bottom() is the last row inside the box, hence the + 1; the 2 is the gap that
    // rowHeight and titleRect also count.
    return QRect(title.left(), title.bottom() + 1 + 2, title.width(), QFontMetrics(ownerFont()).height());
}

void WindowPeekRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton) return m_controller->middleClickEntry(m_state.entry);
    // The base class ignores the event, which lets other buttons pass on to the parent widget.
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    m_controller->selectEntry(m_state.index, m_state.entry);
}
