#include "windows/SnapPreviewOverlayView.h"

#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QRegion>
#include <algorithm>

namespace {
constexpr double kCornerRadius = 10;
constexpr double kLineWidth = 2;
// Without blending a 2-point outline is hard to see over busy windows; the
// shaped outline is drawn a little wider.
constexpr double kShapedLineWidth = 4;

QColor labelColour(double opacity)
{
    QColor c = QPalette().color(QPalette::WindowText);
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

QPainterPath roundedPath(const QRectF &r, double radius)
{
    QPainterPath p;
    const double rr = std::min({radius, r.width() / 2, r.height() / 2});
    p.addRoundedRect(r, rr, rr);
    return p;
}
}  // namespace

SnapPreviewOverlayView::SnapPreviewOverlayView(bool translucent, QWidget *parent)
    : QWidget(parent), m_translucent(translucent)
{
    setObjectName(QStringLiteral("snapPreviewOverlay"));
    setAccessibleName(QStringLiteral("snapPreviewOverlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
    if (m_translucent) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_NoSystemBackground);
    }
}

void SnapPreviewOverlayView::setFrames(const QRectF &frameInScreen, const QRectF &screenFrame, double pixelsPerPoint)
{
    m_frame = frameInScreen;
    m_screen = screenFrame;
    m_scale = pixelsPerPoint > 0 ? pixelsPerPoint : 1;
    updateMask();
    update();
}

QRectF SnapPreviewOverlayView::highlightRect() const
{
    // The screen's top-left corner is the origin; y grows downwards.
    const double x = m_frame.x() - m_screen.x();
    const double y = (m_screen.y() + m_screen.height()) - (m_frame.y() + m_frame.height());
    const double w = std::max(0.0, m_frame.width());
    const double h = std::max(0.0, m_frame.height());
    return QRectF(x * m_scale, y * m_scale, w * m_scale, h * m_scale);
}

void SnapPreviewOverlayView::updateMask()
{
    if (m_translucent) {
        clearMask();
        return;
    }
    const QRectF r = highlightRect();
    if (r.width() <= 0 || r.height() <= 0) {
        // An empty highlight. An empty region would clear the mask and cover
        // the whole screen; one pixel in the corner stands for nothing.
        setMask(QRegion(0, 0, 1, 1));
        return;
    }
    const double half = kShapedLineWidth * m_scale / 2;
    const QPainterPath outer = roundedPath(r.adjusted(-half, -half, half, half), kCornerRadius * m_scale + half);
    const QPainterPath inner = roundedPath(r.adjusted(half, half, -half, -half), std::max(0.0, kCornerRadius * m_scale - half));
    const QRegion ring = QRegion(outer.toFillPolygon().toPolygon()).subtracted(QRegion(inner.toFillPolygon().toPolygon()));
    setMask(ring.isEmpty() ? QRegion(r.toAlignedRect()) : ring);
}

void SnapPreviewOverlayView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateMask();
}

void SnapPreviewOverlayView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_translucent) p.setCompositionMode(QPainter::CompositionMode_Source);
    // Shaped, the mask is the outline: its colour can't be blended, so the
    // label colour is drawn solid.
    p.fillRect(rect(), m_translucent ? QColor(Qt::transparent) : labelColour(1));
    if (!m_translucent) return;
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QRectF r = highlightRect();
    if (r.width() <= 0 || r.height() <= 0) return;
    const QPainterPath shape = roundedPath(r, kCornerRadius * m_scale);
    p.fillPath(shape, labelColour(0.12));
    p.setPen(QPen(labelColour(0.35), kLineWidth * m_scale));
    p.drawPath(shape);
}
