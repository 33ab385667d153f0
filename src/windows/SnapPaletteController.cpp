/*
 * Keeps at most one floating palette window alive. show() drops the earlier panel, measures a
 * throwaway SnapPaletteView without scrolling, then puts a second view into a window no taller
 * than the screen allows. Clicks come back through two lambdas to selectAction() and closePanel().
 */
#include "windows/SnapPaletteController.h"

#include "windows/SnapPaletteView.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>
#include <cmath>
#include <memory>

SnapPaletteController::SnapPaletteController()
{
    mainVisibleArea = []() -> std::optional<QRect> {
        const QScreen *s = QGuiApplication::primaryScreen();
        if (!s) return std::nullopt;
        return s->availableGeometry();
    };
}

SnapPaletteController::~SnapPaletteController() { closePanel(); }

void SnapPaletteController::show(std::function<void(WindowSnapAction)> onSelect)
{
    // Must precede the assignment of m_onSelect, which closePanel() clears.
    closePanel();
    const auto visible = mainVisibleArea ? mainVisibleArea() : std::nullopt;
    if (!visible) return;
    m_onSelect = std::move(onSelect);

    auto *panel = new QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                                           Qt::WindowCloseButtonHint);
    panel->setObjectName(QStringLiteral("snapPalette"));
    panel->setWindowTitle(QStringLiteral("Snap"));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    auto *host = new QVBoxLayout(panel);
    host->setContentsMargins(0, 0, 0, 0);

    // A click counts only while its own panel is the current one; after a replacement or a close
    // the comparison fails and nothing runs.
    QPointer<QWidget> guard(panel);
    auto select = [this, guard](WindowSnapAction a) {
        if (guard && guard == m_panel) selectAction(a);
    };
    auto close = [this, guard] {
        if (guard && guard == m_panel) closePanel();
    };

    const auto &actions = SnapPaletteView::paletteActions();
    const int fitting = SnapPaletteView(false, select, close, actions).fittingHeight();
    const int titleBar = std::max(0, panel->style()->pixelMetric(QStyle::PM_TitleBarHeight));
    const int wanted = static_cast<int>(std::ceil(static_cast<double>(titleBar + fitting)));
    // With 1000 usable, a title bar of 30 and content of 950, wanted is 980 and largest 900: the
    // view scrolls and gets 870.
    const int largest = static_cast<int>(std::floor(0.9 * visible->height()));
    const bool scrolls = wanted > largest;
    const int height = std::min(wanted, largest);
    // The window manager adds the title bar outside the window's own area.
    const int contentHeight = std::max(1, height - titleBar);

    host->addWidget(new SnapPaletteView(scrolls, select, close, actions));
    const int x = visible->center().x() - SnapPaletteView::kWidth / 2;
    const int y = visible->center().y() - height / 2 + titleBar;
    panel->setGeometry(x, y, SnapPaletteView::kWidth, contentHeight);
    panel->setFixedSize(SnapPaletteView::kWidth, contentHeight);
    m_panel = panel;
    panel->show();
    panel->raise();
    panel->activateWindow();
}

// The handler is copied to a local first, so it stays alive if it calls closePanel() or show()
// itself.
void SnapPaletteController::selectAction(WindowSnapAction action)
{
    // The handler runs first; the panel closes after it.
    if (auto handler = m_onSelect) handler(action);
    closePanel();
}

void SnapPaletteController::closePanel()
{
    if (m_panel) {
        // This can run inside a click on the panel's own button, so deletion waits for the event
        // loop.
        m_panel->setAttribute(Qt::WA_DeleteOnClose, false);
        m_panel->hide();
        m_panel->deleteLater();
    }
    m_panel = nullptr;
    m_onSelect = nullptr;
}
