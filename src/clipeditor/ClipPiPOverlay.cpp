/*
 * Lays a transparent widget over the preview that draws the still, the hidden notice or the
 * bubble's outline, and turns a press on the outline into a drag. It keeps only the state of the
 * press; the rest is read from the model on each paint, and the model's changed signal asks for a
 * repaint. Drawing and hit testing share currentOutline, so a press lands where the outline is
 * seen.
 */
#include "clipeditor/ClipPiPOverlay.h"

#include "clipeditor/ClipEditorModel.h"
#include "shared/WebcamPiPCompositor.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {
// A press becomes a drag once the pointer has moved this far.
constexpr double kDragStart = 10;
const QString kBadgeText = QStringLiteral("PiP hidden at playhead — toggle Hide PiP off to show again");
}  // namespace

ClipPiPOverlay::ClipPiPOverlay(ClipEditorModel &model, QWidget *preview) : QWidget(preview), m_model(model)
{
    setObjectName(QStringLiteral("clipPipOverlay"));
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(preview->rect());
    // Nothing here puts the overlay in a layout; watching the preview's resize events in
    // eventFilter is what keeps it the same size.
    preview->installEventFilter(this);
    connect(&model, &ClipEditorModel::changed, this, qOverload<>(&QWidget::update));
}

// Fits the picture into the area and centres it: 1920x1080 in 800x600 takes the smaller scale,
// 800/1920, and gives 800x450 at y 75. Sides below 1 count as 1, so an empty size can't divide by
// zero.
QRectF ClipPiPOverlay::videoRect(QSizeF videoSize, QRectF area)
{
    const double sw = std::max(videoSize.width(), 1.0), sh = std::max(videoSize.height(), 1.0);
    const double k = std::min(area.width() / sw, area.height() / sh);
    const QSizeF fitted(sw * k, sh * k);
    return {area.x() + (area.width() - fitted.width()) / 2, area.y() + (area.height() - fitted.height()) / 2,
            fitted.width(), fitted.height()};
}

QRectF ClipPiPOverlay::outlineRect(const WebcamPiPCompositor::Style &style, QSizeF videoSize, QRectF video,
                                   double cameraAspect)
{
    const double sw = std::max(videoSize.width(), 1.0), sh = std::max(videoSize.height(), 1.0);
    // The export composites at the video's own size, where the margin is
    // in video pixels: lay the bubble out there and scale it down whole.
    const QRectF r = WebcamPiPCompositor::bubbleRect(style, sw, sh, cameraAspect);
    // The bubble's y is counted from the bottom and the widget's from the top. In a video 1080
    // high, a bubble 200 high at y 40 has its top edge at 1080 - 40 - 200 = 840, which is then
    // scaled.
    const double k = video.width() / sw;
    return {video.x() + r.x() * k, video.y() + (sh - r.y() - r.height()) * k, r.width() * k, r.height() * k};
}

// A pointer a quarter of the way down the picture gives y 0.75, since y counts from the bottom;
// outside the picture the result is held at 0 or 1.
QPointF ClipPiPOverlay::normalizedCentre(QPointF pointer, QRectF video)
{
    const double x = pointer.x() - video.x(), y = pointer.y() - video.y();
    const double nx = video.width() <= 1 ? x : x / video.width();
    const double ny = 1 - y / std::max(video.height(), 1.0);
    return {std::clamp(nx, 0.0, 1.0), std::clamp(ny, 0.0, 1.0)};
}

QRectF ClipPiPOverlay::video() const { return videoRect(m_model.playback().videoSize(), QRectF(rect())); }

// A drag hides the still, which has the bubble drawn in at its old place.
bool ClipPiPOverlay::showsStill() const
{
    return !m_model.pip().previewImage().isNull() && !m_model.playback().isPlaying() && !m_model.pip().isDragging();
}

bool ClipPiPOverlay::showsBadge() const
{
    const auto style = m_model.pip().styleAtPlayhead();
    return m_model.pip().canEdit() && style && style->hidden;
}

bool ClipPiPOverlay::showsOutline() const
{
    // Laid out from a guessed size, the outline would lie beside the bubble
    // the still shows, and a press on the bubble would miss it.
    const auto style = m_model.pip().styleAtPlayhead();
    return m_model.pip().canEdit() && m_model.pip().layoutKnown() && style && !style->hidden;
}

QRectF ClipPiPOverlay::currentOutline() const
{
    const auto style = m_model.pip().styleAtPlayhead();
    if (!style) return {};
    return outlineRect(*style, m_model.playback().videoSize(), video(), m_model.pip().webcamAspect());
}

void ClipPiPOverlay::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (showsStill()) {
        // Black covers the whole overlay first, so the live picture doesn't show around a still
        // that leaves bars.
        p.fillRect(rect(), Qt::black);
        const QImage &still = m_model.pip().previewImage();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(videoRect(QSizeF(still.size()), QRectF(rect())), still);
    }
    if (showsBadge()) {
        QFont font = p.font();
        font.setPointSize(12);
        font.setWeight(QFont::Medium);
        p.setFont(font);
        const QRectF text = QFontMetricsF(font).boundingRect(kBadgeText);
        QRectF badge(0, 0, text.width() + 24, text.height() + 16);
        badge.moveCenter(QRectF(rect()).center());
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 140));
        p.drawRoundedRect(badge, 8, 8);
        p.setPen(Qt::white);
        p.drawText(badge, Qt::AlignCenter, kBadgeText);
        return;
    }
    if (!showsOutline()) return;
    const auto style = m_model.pip().styleAtPlayhead();
    const QRectF r = currentOutline();
    const double radius = style->shape == WebcamPiPShape::circle ? std::min(r.width(), r.height()) / 2 : 12;
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    p.fillPath(path, QColor(255, 255, 255, 26));
    // The pen straddles its path, so the path is moved in by half of 1.5, and the corner radius
    // shrinks by the same 0.75.
    QPen pen(QColor(255, 255, 255, 230), 1.5);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Stroked inside the shape.
    p.drawRoundedRect(r.adjusted(0.75, 0.75, -0.75, -0.75), std::max(radius - 0.75, 0.0), std::max(radius - 0.75, 0.0));
    QFont font = p.font();
    font.setPointSize(11);
    font.setWeight(QFont::DemiBold);
    p.setFont(font);
    p.setPen(QColor(255, 255, 255, 217));
    p.drawText(r, Qt::AlignCenter, QStringLiteral("✥"));
}

void ClipPiPOverlay::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !showsOutline() || !currentOutline().contains(event->position())) {
        // An ignored press goes on to the preview behind.
        event->ignore();
        return;
    }
    m_pressed = true;
    m_dragging = false;
    m_pressAt = event->position();
}

void ClipPiPOverlay::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed) return;
    // Moving 6 across and 8 down is a length of 10 and starts the drag. Once started, the distance
    // no longer matters, so the pointer may come back near the press.
    if (!m_dragging && QLineF(m_pressAt, event->position()).length() < kDragStart) return;
    m_dragging = true;
    const QPointF c = normalizedCentre(event->position(), video());
    m_model.pip().dragChanged(c.x(), c.y());
}

void ClipPiPOverlay::mouseReleaseEvent(QMouseEvent *)
{
    if (!m_pressed) return;
    m_pressed = false;
    // A press that never became a drag ends here without touching the project.
    if (m_dragging) m_model.pip().dragEnded();
    m_dragging = false;
}

bool ClipPiPOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}
