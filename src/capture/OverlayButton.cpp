/*
 * Measures and paints the overlay buttons by hand instead of through the platform style. sizeHint
 * derives the natural size from the text and symbol, and paintEvent lays the same parts out again,
 * centred in whatever size the button was given. The symbols are vector strokes from paintSymbol,
 * which keeps no state and takes its box and colour from the caller. The width arithmetic stands
 * in both sizeHint and paintEvent, so the two have to change together.
 */
#include "capture/OverlayButton.h"

#include "capture/OverlaySupport.h"

#include <QPainter>
#include <QPainterPath>

OverlayButton::OverlayButton(Style style, Symbol symbol, const QString &text, QWidget *parent)
    : QAbstractButton(parent), m_style(style), m_symbol(symbol), m_fill(overlay::accent())
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    // A click must not take the focus from the view around the button, which listens for keys such
    // as Escape or "e".
    setFocusPolicy(Qt::NoFocus);
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    setFont(f);
}

// Ten pixels of padding on each side, 16 for a symbol, and 6 between the two when both are there.
// Text 30 wide with a symbol gives 20 + 30 + 16 + 6 = 72 by 30; a symbol alone gives 36 by 30.
QSize OverlayButton::sizeHint() const
{
    const int textWidth = text().isEmpty() ? 0 : fontMetrics().horizontalAdvance(text());
    const int symbolWidth = m_symbol == Symbol::none ? 0 : 16;
    const int gap = (textWidth && symbolWidth) ? 6 : 0;
    return QSize(20 + textWidth + symbolWidth + gap, 30);
}

// Coordinates are fractions of the box, so a symbol scales with it while the pen stays 1.5 wide.
// In a 14 by 14 box at the origin the checkmark runs from (2.1, 7.7) over (5.6, 11.2) to (11.9,
// 2.8).
void OverlayButton::paintSymbol(QPainter &p, const QRectF &b, Symbol s, const QColor &c)
{
    // The caller goes on painting with this painter, so its pen, brush and hints are restored at
    // the end.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(c, 1.5);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const double x = b.x(), y = b.y(), w = b.width(), h = b.height();
    switch (s) {
    case Symbol::none: break;
    case Symbol::copy:
        p.drawRoundedRect(QRectF(x + w * 0.3, y + h * 0.1, w * 0.55, h * 0.6), 2, 2);
        p.drawRoundedRect(QRectF(x + w * 0.15, y + h * 0.3, w * 0.55, h * 0.6), 2, 2);
        break;
    case Symbol::checkmark:
        p.drawPolyline(QPolygonF{{x + w * 0.15, y + h * 0.55}, {x + w * 0.4, y + h * 0.8}, {x + w * 0.85, y + h * 0.2}});
        break;
    case Symbol::pencil:
        p.drawPolygon(QPolygonF{{x + w * 0.7, y + h * 0.1}, {x + w * 0.9, y + h * 0.3}, {x + w * 0.35, y + h * 0.85},
                                {x + w * 0.1, y + h * 0.9}, {x + w * 0.15, y + h * 0.65}});
        break;
    case Symbol::pin:
        p.drawEllipse(QRectF(x + w * 0.3, y + h * 0.1, w * 0.4, h * 0.35));
        p.drawLine(QPointF(x + w * 0.2, y + h * 0.5), QPointF(x + w * 0.8, y + h * 0.5));
        p.drawLine(QPointF(x + w * 0.5, y + h * 0.5), QPointF(x + w * 0.5, y + h * 0.95));
        break;
    case Symbol::printer:
        p.drawRect(QRectF(x + w * 0.3, y + h * 0.1, w * 0.4, h * 0.25));
        p.drawRoundedRect(QRectF(x + w * 0.1, y + h * 0.35, w * 0.8, h * 0.35), 2, 2);
        p.drawRect(QRectF(x + w * 0.3, y + h * 0.6, w * 0.4, h * 0.3));
        break;
    case Symbol::folder: {
        QPainterPath path;
        path.moveTo(x + w * 0.1, y + h * 0.25);
        path.lineTo(x + w * 0.4, y + h * 0.25);
        path.lineTo(x + w * 0.5, y + h * 0.35);
        path.lineTo(x + w * 0.9, y + h * 0.35);
        path.lineTo(x + w * 0.9, y + h * 0.8);
        path.lineTo(x + w * 0.1, y + h * 0.8);
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    case Symbol::trash:
        p.drawLine(QPointF(x + w * 0.15, y + h * 0.25), QPointF(x + w * 0.85, y + h * 0.25));
        p.drawLine(QPointF(x + w * 0.4, y + h * 0.12), QPointF(x + w * 0.6, y + h * 0.12));
        p.drawPolygon(QPolygonF{{x + w * 0.25, y + h * 0.25}, {x + w * 0.75, y + h * 0.25}, {x + w * 0.7, y + h * 0.9},
                                {x + w * 0.3, y + h * 0.9}});
        break;
    case Symbol::xmark:
        p.drawLine(QPointF(x + w * 0.25, y + h * 0.25), QPointF(x + w * 0.75, y + h * 0.75));
        p.drawLine(QPointF(x + w * 0.75, y + h * 0.25), QPointF(x + w * 0.25, y + h * 0.75));
        break;
    case Symbol::photo:
        p.drawRoundedRect(QRectF(x + w * 0.08, y + h * 0.18, w * 0.84, h * 0.64), 2, 2);
        p.drawPolyline(QPolygonF{{x + w * 0.12, y + h * 0.75}, {x + w * 0.4, y + h * 0.45}, {x + w * 0.6, y + h * 0.62},
                                 {x + w * 0.72, y + h * 0.52}, {x + w * 0.88, y + h * 0.7}});
        p.drawEllipse(QPointF(x + w * 0.7, y + h * 0.34), w * 0.06, h * 0.06);
        break;
    case Symbol::video:
        p.drawRoundedRect(QRectF(x + w * 0.06, y + h * 0.25, w * 0.6, h * 0.5), 2, 2);
        p.drawPolygon(QPolygonF{{x + w * 0.7, y + h * 0.5}, {x + w * 0.94, y + h * 0.3}, {x + w * 0.94, y + h * 0.7}});
        break;
    case Symbol::warning:
        p.drawPolygon(QPolygonF{{x + w * 0.5, y + h * 0.1}, {x + w * 0.92, y + h * 0.88}, {x + w * 0.08, y + h * 0.88}});
        p.drawLine(QPointF(x + w * 0.5, y + h * 0.38), QPointF(x + w * 0.5, y + h * 0.6));
        p.drawPoint(QPointF(x + w * 0.5, y + h * 0.74));
        break;
    }
    p.restore();
}

void OverlayButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side puts the one-pixel outline on whole pixels instead of spreading
    // it over two.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fg;
    if (m_style == Style::primary) {
        QColor fill = m_fill;
        fill.setAlphaF(isDown() ? 0.85f : 1.0f);
        // Set last, so a disabled button shows at 0.4 whether or not it is held down.
        if (!isEnabled()) fill.setAlphaF(0.4f);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(box, 7, 7);
        fg = Qt::white;
    } else {
        QColor fill = overlay::surfaceAlt();
        fill.setAlphaF(isDown() ? 0.7f : 1.0f);
        p.setPen(QPen(overlay::hairline(), 1));
        p.setBrush(fill);
        p.drawRoundedRect(box, 7, 7);
        fg = m_destructive ? overlay::danger() : overlay::ink();
        if (!isEnabled()) fg.setAlphaF(0.4f);
    }
    const int textWidth = text().isEmpty() ? 0 : fontMetrics().horizontalAdvance(text());
    const int symbolWidth = m_symbol == Symbol::none ? 0 : 16;
    const int gap = (textWidth && symbolWidth) ? 6 : 0;
    // Symbol, gap and text are centred as one block. A button 22 wide with only a symbol starts it
    // at (22 - 16) / 2 = 3.
    double x = (width() - (textWidth + symbolWidth + gap)) / 2.0;
    if (symbolWidth) {
        paintSymbol(p, QRectF(x, (height() - 14) / 2.0, 14, 14), m_symbol, fg);
        x += symbolWidth + gap;
    }
    if (textWidth) {
        p.setPen(fg);
        // One pixel to spare, since the measured advance is in whole pixels and drawText clips to
        // its rectangle.
        p.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
}
