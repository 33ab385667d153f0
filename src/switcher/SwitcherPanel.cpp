#include "switcher/SwitcherPanel.h"

#include "platform/Platform.h"
#include "platform/SwitcherPanelWindow.h"
#include "switcher/SwitcherController.h"
#include "switcher/SwitcherKeys.h"
#include "switcher/SwitcherPanelView.h"
#include "switcher/SwitcherSearchField.h"

#include <QApplication>
#include <QBitmap>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace {

bool onX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

double pixelRatio()
{
    const QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->devicePixelRatio() : 1.0;
}

Qt::WindowFlags panelFlags(bool holdsKeyboard)
{
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint;
    return holdsKeyboard ? flags | Qt::BypassWindowManagerHint : flags;
}

}  // namespace

WindowPeekPanel::WindowPeekPanel(WindowPeekController *controller, const QSizeF &maxPanel, bool holdsKeyboard)
    : QWidget(nullptr, panelFlags(holdsKeyboard)), m_controller(controller), m_holdsKeyboard(holdsKeyboard)
{
    setObjectName(QStringLiteral("vellumark.windowPeek"));
    setWindowTitle(QStringLiteral("Switcher"));
    // No taskbar or pager lists the panel; the application's icon in all its
    // sizes, converted for the native window of every panel, cost more than
    // the rest of making that window.
    setWindowIcon(QIcon(QApplication::windowIcon().pixmap(QSize(32, 32))));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::StrongFocus);
    m_translucent = onX11() && platform::overlayWindows().compositorRunning();
    if (m_translucent) setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new WindowPeekView(controller, maxPanel, this);
    m_view->setTranslucent(m_translucent);
    // The card changes size with what it shows: the window follows, on the
    // same centre.
    connect(m_view, &WindowPeekView::cardSizeChanged, this, [this] {
        if (m_pixelFrame.isValid()) placeAt(m_pixelFrame);
    });
    layout->addWidget(m_view, 0, Qt::AlignCenter);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(246, 246, 248));
    setPalette(pal);
}

WindowPeekPanel::~WindowPeekPanel() = default;

void WindowPeekPanel::placeAt(const QRectF &pixelFrame)
{
    m_pixelFrame = pixelFrame;
    const double r = pixelRatio();
    // The card's own size, centred where the layout's frame is centred.
    const QSize card = m_view->cardSize();
    const QPointF centre = pixelFrame.center() / r;
    const QRect logical(qRound(centre.x() - card.width() / 2.0), qRound(centre.y() - card.height() / 2.0),
                        card.width(), card.height());
    setFixedSize(logical.size());
    setGeometry(logical);
    if (!m_translucent) {
        // Opaque on a desktop that can't blend: the rounded card is cut out
        // of the window instead, so no black corners show.
        QPainterPath outline;
        outline.addRoundedRect(QRectF(QPointF(0, 0), logical.size()), 16, 16);
        setMask(QRegion(outline.toFillPolygon().toPolygon()));
    }
}

void WindowPeekPanel::showPanel()
{
    const WId id = winId();
    if (onX11()) switcherpanel::prepareWindow(id);
    if (QWindow *window = windowHandle()) window->installEventFilter(this);
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
}

QSizeF WindowPeekPanel::panelSizeInPoints() const { return QSizeF(size()); }

void WindowPeekPanel::forwardKey(const WindowPeekKeyPress &key)
{
    WindowPeekSearchField *field = m_view->searchField();
    if (!field || !field->isVisible() || !m_controller->isSearchFieldFocused()) return;
    auto event = toolkitKeyEvent(key);
    QApplication::sendEvent(field, event.get());
}

bool WindowPeekPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Expose && !m_exposed && watched == windowHandle() && windowHandle()->isExposed()) {
        m_exposed = true;
        // After the window's own handling of the event, so the first paint is on its way.
        QMetaObject::invokeMethod(this, &WindowPeekPanel::exposed, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void WindowPeekPanel::keyPressEvent(QKeyEvent *event)
{
    // Keys that reach the window through the toolkit: a showing that stays
    // until dismissed holds no grab, or the grab was refused.
    if (m_controller->handleKeyDown(windowPeekKeyPress(*event))) return;
    QWidget::keyPressEvent(event);
}
