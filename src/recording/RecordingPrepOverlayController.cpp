/*
 * Shows a countdown over the screen before a recording and reports when it ends or when Escape
 * cancels it. The view counts with a one-second timer and calls its callback at zero, or waits
 * there if it is held until released. The controller wraps that callback so the overlay is taken
 * down before the caller's code runs. Escape arrives by two routes, raw input and Qt's event
 * filter, which both end in dismissing and then calling the cancel callback. present() drops these
 * monitors, so they have to be installed after it.
 */
#include "recording/RecordingPrepOverlayController.h"

#include "capture/OverlaySupport.h"
#include "platform/InputEvents.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QTimer>

namespace {

constexpr uint32_t kEscapeKeysym = 0xff1b;

QFont overlayFont(double points, QFont::Weight weight)
{
    QFont f;
    f.setPointSizeF(points);
    f.setWeight(weight);
    return f;
}

}  // namespace

RecordingPrepOverlayView::RecordingPrepOverlayView(const QString &message, int initialCountdown,
                                                   std::optional<QRectF> highlight, recordingoverlay::Blend blend,
                                                   std::function<void()> onFinished)
    : m_message(message), m_remaining(std::max(0, initialCountdown)), m_highlight(std::move(highlight)),
      m_blend(blend), m_onFinished(std::move(onFinished))
{
    setObjectName(QStringLiteral("recordingCountdownOverlay"));
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &RecordingPrepOverlayView::tick);
}

void RecordingPrepOverlayView::showEvent(QShowEvent *)
{
    // Counting starts with the first show; hiding and showing again doesn't restart it.
    if (m_started) return;
    m_started = true;
    reshape();
    // A count of 3 ticks to 2, 1 and 0 and ends after three seconds. A count of 0 still waits for
    // the event loop: present() lists the view only after showing it, so finishing right here
    // would dismiss too early and leave the overlay up.
    if (m_remaining > 0) m_timer->start();
    else QTimer::singleShot(0, this, [this] { tick(); });
}

void RecordingPrepOverlayView::cancel()
{
    m_timer->stop();
    // A tick already on its way finds no callback and does nothing.
    m_onFinished = nullptr;
}

void RecordingPrepOverlayView::tick()
{
    if (!m_onFinished) return;
    if (m_remaining > 0) --m_remaining;
    update();
    reshape();
    if (m_remaining > 0) return;
    m_timer->stop();
    // Held at zero, the view keeps its callback and shows "Starting…" until release() finishes it.
    if (m_holding) {
        m_starting = true;
        return;
    }
    finish();
}

// Released before zero, this only lifts the hold and the last tick finishes as usual. Released
// after zero, it finishes at once.
void RecordingPrepOverlayView::release()
{
    m_holding = false;
    if (std::exchange(m_starting, false)) finish();
}

// The callback is moved out of the member first, so it stays alive while it runs even though
// dismissing the view clears that member through cancel().
void RecordingPrepOverlayView::finish()
{
    // Called once; the callback may delete this window.
    if (auto done = std::exchange(m_onFinished, {})) done();
}

QRect RecordingPrepOverlayView::cardRect() const
{
    // The card grows with the message: text 500 wide gives 548, and anything up to 372 gives 420.
    const QSize size(std::max(420, QFontMetrics(overlayFont(22, QFont::DemiBold)).horizontalAdvance(m_message) + 48), 220);
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

QRectF RecordingPrepOverlayView::frameRect() const
{
    if (m_highlight) return *m_highlight;
    return QRectF(rect()).adjusted(8, 8, -8, -8);
}

void RecordingPrepOverlayView::resizeEvent(QResizeEvent *) { reshape(); }

void RecordingPrepOverlayView::reshape()
{
    if (m_blend != recordingoverlay::Blend::shaped) return;
    // Without blending the window is cut to its frame and its card: the
    // screen shows through everywhere else.
    const QRect frame = frameRect().toAlignedRect();
    const int w = m_highlight ? 3 : 4;
    // The outer rectangle minus the inner one leaves a band reaching w to each side of the line,
    // enough for a pen centred on it.
    QRegion shape = QRegion(frame.adjusted(-w, -w, w, w)) - QRegion(frame.adjusted(w, w, -w, -w));
    shape += QRegion(cardRect());
    setMask(shape);
}

void RecordingPrepOverlayView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool translucent = m_blend == recordingoverlay::Blend::translucent;
    if (translucent) {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        // Source mode sets the dimming afresh at each paint. Blended over the last frame, it would
        // grow darker with every tick and old digits would show through.
        p.fillRect(rect(), QColor(0, 0, 0, 115));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    if (!m_highlight) {
        p.setPen(QPen(QColor(255, 0, 0, translucent ? 230 : 255), 4));
        p.setBrush(Qt::NoBrush);
        p.drawRect(frameRect());
    } else {
        if (translucent) {
            QPainterPath outside;
            // The highlight lies inside both rectangles, so odd-even filling leaves it out. The
            // surroundings are dimmed twice, to about 64% black, against 45% inside.
            outside.setFillRule(Qt::OddEvenFill);
            outside.addRect(rect());
            outside.addRect(*m_highlight);
            p.fillPath(outside, QColor(0, 0, 0, 89));
        }
        p.setPen(QPen(Qt::red, 3));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(*m_highlight, 4, 4);
    }
    const QRect card = cardRect();
    // Nothing is dimmed in a shaped window, so the white text needs an opaque card behind it.
    if (!translucent) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(28, 28, 30));
        p.drawRoundedRect(card, 14, 14);
    }
    p.setPen(Qt::white);
    p.setFont(overlayFont(22, QFont::DemiBold));
    p.drawText(QRect(card.x(), card.y() + 14, card.width(), 40), Qt::AlignCenter, m_message);
    if (m_remaining > 0) {
        p.setFont(overlayFont(72, QFont::Bold));
        p.drawText(QRect(card.x(), card.y() + 54, card.width(), 110), Qt::AlignCenter, QString::number(m_remaining));
        p.setPen(QColor(255, 255, 255, 217));
        p.setFont(overlayFont(14, QFont::Medium));
        p.drawText(QRect(card.x(), card.y() + 170, card.width(), 30), Qt::AlignCenter,
                   QStringLiteral("Press Esc to cancel"));
    } else if (m_starting) {
        // The count is over, the recording not yet ready: it still can be
        // cancelled.
        p.setFont(overlayFont(36, QFont::DemiBold));
        p.drawText(QRect(card.x(), card.y() + 70, card.width(), 80), Qt::AlignCenter, QStringLiteral("Starting…"));
        p.setPen(QColor(255, 255, 255, 217));
        p.setFont(overlayFont(14, QFont::Medium));
        p.drawText(QRect(card.x(), card.y() + 170, card.width(), 30), Qt::AlignCenter,
                   QStringLiteral("Press Esc to cancel"));
    } else {
        p.setPen(Qt::red);
        p.setFont(overlayFont(36, QFont::DemiBold));
        p.drawText(QRect(card.x(), card.y() + 70, card.width(), 80), Qt::AlignCenter, QStringLiteral("Recording…"));
    }
}

RecordingPrepOverlayController::RecordingPrepOverlayController(GlobalInputMonitor *monitor, QObject *parent)
    : QObject(parent), m_monitor(monitor)
{
}

RecordingPrepOverlayController::~RecordingPrepOverlayController() { dismiss(); }

// Turns a rectangle in global points, with y counted upwards, into the overlay's own coordinates,
// with y counted down from its top. On a screen 900 high at scale 2 and a device pixel ratio of 1,
// y 100 and height 200 give a top of 900 - 100 - 200 = 600, then 1200.
QRectF RecordingPrepOverlayController::windowHighlight(const QRectF &highlight, const DisplayInfo &screen,
                                                       double devicePixelRatio)
{
    const QRectF f = screen.frame;
    const double k = screen.scale / (devicePixelRatio > 0 ? devicePixelRatio : 1);
    const double x = highlight.x() - f.x();
    const double yUp = highlight.y() - f.y();
    const double yTop = f.height() - yUp - highlight.height();
    return QRectF(x * k, yTop * k, highlight.width() * k, highlight.height() * k);
}

void RecordingPrepOverlayController::present(const QString &message, int seconds, const std::optional<QRectF> &highlight,
                                             const DisplayInfo &screen, std::function<void()> onFinished)
{
    // One countdown at a time: an earlier one is taken down without its callback being called.
    dismiss();
    std::optional<QRectF> local;
    if (highlight) local = windowHighlight(*highlight, screen, overlay::devicePixelRatio());
    QPointer<RecordingPrepOverlayController> self(this);
    auto *view = new RecordingPrepOverlayView(message, seconds, local, recordingoverlay::currentBlend(),
                                              [self, done = std::move(onFinished)] {
                                                  // The overlay is hidden before the caller goes on,
                                                  // so the caller's code starts with it already
                                                  // dismissed. The guarded pointer covers a controller
                                                  // that is gone by then.
                                                  if (self) self->dismiss();
                                                  if (done) done();
                                              });
    recordingoverlay::prepareWindow(view, overlay::logicalGeometry(screen), view->blend());
    recordingoverlay::showWindow(view);
    m_windows.push_back(view);
}

void RecordingPrepOverlayController::holdAtEnd()
{
    for (auto &w : m_windows)
        if (w) w->holdAtEnd();
}

// Walks a copy of the list, since a view that finishes here makes dismiss() clear the original.
void RecordingPrepOverlayController::release()
{
    // Releasing one may dismiss them all.
    for (RecordingPrepOverlayView *w : windows()) {
        QPointer<RecordingPrepOverlayView> alive(w);
        if (alive) alive->release();
    }
}

void RecordingPrepOverlayController::installEscapeMonitors(std::function<void()> cancel)
{
    // Installing twice would otherwise connect the key signal twice and call the cancel callback
    // for each.
    removeEscapeMonitors();
    m_cancel = std::move(cancel);
    if (m_monitor) {
        m_keyConnection = connect(m_monitor, &GlobalInputMonitor::keyEvent, this, &RecordingPrepOverlayController::handleKey);
        if (!m_monitor->isRunning()) m_monitor->start();
    }
    // Our own windows see Escape through Qt as well, when raw events are missing.
    if (qApp) {
        qApp->installEventFilter(this);
        m_localFilter = true;
    }
}

// Can be called at any time, also when nothing was installed: disconnecting an empty connection
// does nothing. The monitor itself is left running.
void RecordingPrepOverlayController::removeEscapeMonitors()
{
    disconnect(m_keyConnection);
    m_keyConnection = {};
    if (m_localFilter && qApp) qApp->removeEventFilter(this);
    m_localFilter = false;
}

void RecordingPrepOverlayController::dismiss()
{
    removeEscapeMonitors();
    for (auto &w : m_windows) {
        if (!w) continue;
        // Cancelled before it is hidden, so no pending tick can still report the end of the count.
        w->cancel();
        w->hide();
        // Deletion waits for the event loop because this can run inside the view's own tick(), by
        // way of its callback.
        w->deleteLater();
    }
    m_windows.clear();
}

void RecordingPrepOverlayController::dismissThen(const std::function<void()> &completion)
{
    dismiss();
    if (completion) completion();
}

std::vector<RecordingPrepOverlayView *> RecordingPrepOverlayController::windows() const
{
    std::vector<RecordingPrepOverlayView *> out;
    for (const auto &w : m_windows)
        if (w) out.push_back(w.data());
    return out;
}

void RecordingPrepOverlayController::handleKey(const GlobalKeyEvent &event)
{
    if (!event.press || event.keysym != kEscapeKeysym) return;
    QPointer<RecordingPrepOverlayController> self(this);
    // Copied now, so the callback that was valid at the key press is the one that runs later.
    auto cancel = m_cancel;
    // Queued, so the overlay and the key connection aren't torn down while the monitor is still
    // emitting its signal.
    QMetaObject::invokeMethod(this, [self, cancel] {
        if (self) self->dismissThen(cancel);
        else if (cancel) cancel();
    }, Qt::QueuedConnection);
}

bool RecordingPrepOverlayController::eventFilter(QObject *watched, QEvent *event)
{
    // Qt offers a key press to the native window first and then to widgets. Testing for the window
    // type acts on it there, and without an overlay Escape goes on to the application as usual.
    if (event->type() == QEvent::KeyPress && watched->isWindowType() &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && !m_windows.empty()) {
        // dismissThen() takes a reference, so a copy is passed: the callback could install new
        // monitors and replace m_cancel while it is running.
        auto cancel = m_cancel;
        dismissThen(cancel);
        return true;
    }
    return QObject::eventFilter(watched, event);
}
