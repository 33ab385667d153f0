/*
 * Floats pictures in frameless panels that can be dragged, zoomed and closed one by one. pin sizes
 * a panel with pinnedImageSize, puts a PinnedImageView in it and ties both to the controller
 * through callbacks. A wheel event becomes a factor in pinnedZoomFactor, and onZoom turns that
 * into a new geometry with pinnedZoomSize. The close button, double-click, menu and Escape all end
 * in closePanel, which takes the panel off the list before it is deleted. The callbacks hold weak
 * pointers, so a late one does nothing.
 */
#include "capture/PinnedImageController.h"

#include "capture/OverlayButton.h"
#include "capture/OverlaySupport.h"
#include "platform/Clipboard.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

// A 3840 × 2160 capture at scale 2 measures 1920 × 1080 points. In a visible frame of 1920 × 1040
// the candidates are 1, 0.6 and about 0.578; the smallest wins and the pin opens at 1109 × 624.
QSizeF pinnedImageSize(QSize pixels, double scale, const QRectF &v)
{
    const double s = std::max(scale, 1.0);
    const double pw = pixels.width() / s, ph = pixels.height() / s;
    // Written as negations so that a NaN scale ends here as well.
    if (!(pw > 0) || !(ph > 0)) return QSizeF(60, 60);
    const double k = std::min({1.0, 0.6 * v.width() / pw, 0.6 * v.height() / ph});
    return QSizeF(std::round(pw * k), std::round(ph * k));
}

QSizeF pinnedZoomSize(QSizeF current, double factor, const QRectF &v)
{
    const double a = current.width(), b = current.height();
    if (!(a > 0) || !(b > 0)) return current;
    // Shrinking stops where the shorter side reaches 60: at 100 × 80 a factor of 0.5 is raised to
    // 60 / 80 = 0.75, giving 75 × 60. The frame limits are applied afterwards and win over this
    // minimum.
    const double f = std::max(factor, 60.0 / std::min(a, b));
    const double k = std::min({f, v.width() / a, v.height() / b});
    return QSizeF(std::round(a * k), std::round(b * k));
}

// One wheel line counts 0.1, so a notch up gives 1.1 and a notch down 0.9. Both directions are
// capped: five lines or more give 1.5 or 0.5.
std::optional<double> pinnedZoomFactor(double delta, bool precise)
{
    const double c = precise ? delta / 100.0 : delta / 10.0;
    if (c == 0) return std::nullopt;
    if (c >= 0.5) return 1.5;
    return 1.0 + std::max(c, -0.5);
}

PinnedImageView::PinnedImageView(QImage image, std::function<void()> onClose, QWidget *parent)
    : QWidget(parent), m_image(std::move(image)), m_onClose(std::move(onClose))
{
    setObjectName(QStringLiteral("pinnedImage"));
    setAccessibleName(QStringLiteral("Pinned screenshot"));
    setToolTip(QStringLiteral("Drag to move · scroll to resize · double-click or Esc to close"));
    // Moves without a button held must arrive too, because mouseMoveEvent brings up the close
    // button when no enter event did.
    setMouseTracking(true);
    m_close = new OverlayButton(OverlayButton::Style::primary, OverlayButton::Symbol::xmark, QString(), this);
    m_close->setObjectName(QStringLiteral("pinnedImageClose"));
    m_close->setToolTip(QStringLiteral("Close pin"));
    m_close->setAccessibleName(QStringLiteral("Close pin"));
    m_close->setFill(QColor(0, 0, 0, qRound(0.6 * 255)));
    m_close->setFixedSize(22, 22);
    m_close->move(6, 6);
    m_close->hide();
    connect(m_close, &QAbstractButton::clicked, this, [this] { if (m_onClose) m_onClose(); });
}

bool PinnedImageView::copyToClipboard() const { return clipboard::copyImage(m_image); }

void PinnedImageView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(rect(), Qt::black);
    if (m_image.isNull()) return;
    const QSizeF fitted = QSizeF(m_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    p.drawImage(target, m_image);
}

void PinnedImageView::setHovering(bool on)
{
    m_hovering = on;
    m_close->setVisible(on);
}

void PinnedImageView::enterEvent(QEnterEvent *) { setHovering(true); }
void PinnedImageView::leaveEvent(QEvent *) { setHovering(false); }

void PinnedImageView::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && m_onClose) m_onClose();
}

void PinnedImageView::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        m_dragOffset = e->globalPosition().toPoint() - window()->frameGeometry().topLeft();
}

void PinnedImageView::mouseMoveEvent(QMouseEvent *e)
{
    if (!m_hovering) setHovering(true);
    if (m_dragOffset && (e->buttons() & Qt::LeftButton)) window()->move(e->globalPosition().toPoint() - *m_dragOffset);
}

void PinnedImageView::mouseReleaseEvent(QMouseEvent *) { m_dragOffset.reset(); }

void PinnedImageView::contextMenuEvent(QContextMenuEvent *e)
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("pinnedImageMenu"));
    QPointer<PinnedImageView> self(this);
    menu.addAction(QStringLiteral("Copy"), this, [this] { copyToClipboard(); });
    menu.addAction(QStringLiteral("Close"), this, [this] {
        // Closing deletes this view later; leave the menu first.
        QTimer::singleShot(0, this, [this] { if (m_onClose) m_onClose(); });
    });
    menu.exec(e->globalPos());
}

void PinnedImageView::resizeEvent(QResizeEvent *) { m_close->move(6, 6); }

PinnedImagePanel::PinnedImagePanel() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("pinnedImagePanel"));
    setWindowTitle(QString());
    setFocusPolicy(Qt::StrongFocus);
}

void PinnedImagePanel::wheelEvent(QWheelEvent *e)
{
    e->accept();  // scrolling only zooms the pin
    // Devices that scroll by pixels fill pixelDelta; a plain wheel only reports an angle, where
    // 120 is one notch.
    const bool precise = !e->pixelDelta().isNull();
    const double delta = precise ? e->pixelDelta().y() : e->angleDelta().y() / 120.0;
    const auto factor = pinnedZoomFactor(delta, precise);
    if (!factor || !onZoom) return;
    onZoom(*factor);
}

void PinnedImagePanel::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        if (onClose) onClose();
        return;
    }
    QWidget::keyPressEvent(e);
}

PinnedImageController::PinnedImageController(QObject *parent) : QObject(parent) {}

PinnedImageController::~PinnedImageController()
{
    // Deleted directly: the panels have no parent to free them, and the event loop that
    // deleteLater needs may have ended.
    for (auto *p : m_panels) delete p;
    m_panels.clear();
}

void PinnedImageController::pin(const QImage &image, double scale)
{
    const auto screens = QGuiApplication::screens();
    if (screens.isEmpty()) return;
    const QPoint mouse = QCursor::pos();
    // The first screen stands in when the pointer lies on none.
    QScreen *chosen = screens.front();
    for (QScreen *s : screens)
        if (s->geometry().contains(mouse)) { chosen = s; break; }
    const QRectF v = chosen->availableGeometry();

    const QSizeF size = pinnedImageSize(image.size(), scale, v);
    auto *panel = new PinnedImagePanel;
    QPointer<PinnedImagePanel> weakPanel(panel);
    QPointer<PinnedImageController> self(this);
    auto close = [self, weakPanel] {
        if (self && weakPanel) self->closePanel(weakPanel);
    };
    panel->onClose = close;
    // The frame is captured by value, so the zoom limits remain those of the monitor the pin
    // opened on.
    panel->onZoom = [weakPanel, v](double factor) {
        if (!weakPanel) return;
        const QRect old = weakPanel->geometry();
        const QSizeF next = pinnedZoomSize(QSizeF(old.size()), factor, v);
        QRect frame(QPoint(0, 0), next.toSize());
        // Keeps the centre in place, so the panel grows and shrinks on all sides alike.
        frame.moveCenter(old.center());
        weakPanel->setGeometry(frame);
    };
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PinnedImageView(image, close, panel));

    // Each further pin lands 24 points right and down; the ninth starts over.
    const double offset = static_cast<double>(m_panels.size() % 8) * 24.0;
    const double x = v.center().x() - size.width() / 2 + offset;
    const double y = v.center().y() - size.height() / 2 + offset;
    panel->setGeometry(QRect(qRound(x), qRound(y), qRound(size.width()), qRound(size.height())));
    m_panels.push_back(panel);
    overlay::showOnAllDesktops(panel);
    panel->show();
    panel->raise();
    panel->activateWindow();
    panel->setFocus();
    emit panelsChanged();
}

void PinnedImageController::closePanel(PinnedImagePanel *panel)
{
    if (!panel) return;
    const auto before = m_panels.size();
    m_panels.erase(std::remove(m_panels.begin(), m_panels.end(), panel), m_panels.end());
    // A repeated request for the same panel finds it off the list and stops here, so it is deleted
    // and announced once.
    if (m_panels.size() == before) return;
    panel->hide();
    // Later, because the request can come from an event handler of this panel or its view that is
    // still running.
    panel->deleteLater();
    emit panelsChanged();
}
