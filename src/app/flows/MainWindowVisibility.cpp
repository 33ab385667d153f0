#include "app/flows/MainWindowVisibility.h"

#include <QApplication>
#include <QScreen>
#include <algorithm>

namespace MainWindowVisibility {
namespace {

std::vector<SavedWindow> g_saved;
const QString kSwitcherIdentifier = QStringLiteral("vellumark.windowPeek");

// A titled application window: not a panel, popup, tool or frameless overlay.
bool isTitledWindow(const QWidget *w)
{
    if (!w->isWindow() || w->objectName() == kSwitcherIdentifier) return false;
    const Qt::WindowType type = w->windowType();
    if (type != Qt::Window && type != Qt::Dialog) return false;
    return !w->windowFlags().testFlag(Qt::FramelessWindowHint);
}

// A window that can be the application's main window: a titled window of
// its own. Dialogs, sheets and message boxes belong to a window and are no
// main windows; they are left where they are, at their own size.
bool canBeMainWindow(const QWidget *w)
{
    return isTitledWindow(w) && w->windowType() == Qt::Window;
}

}  // namespace

const std::vector<SavedWindow> &savedWindows() { return g_saved; }

QRect repairedFrame(const QRect &saved, const QRect &bounds)
{
    if (saved.width() >= 720 && saved.height() >= 480) return saved;
    const int width = std::max(720, saved.width());
    const int height = std::max(480, saved.height());
    const int x = std::max(bounds.left(), std::min(saved.x(), bounds.left() + bounds.width() - width));
    const int y = std::max(bounds.top(), std::min(saved.y(), bounds.top() + bounds.height() - height));
    return QRect(x, y, width, height);
}

void hide()
{
    g_saved.clear();
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!canBeMainWindow(w) || !w->isVisible()) continue;
        g_saved.push_back({w, w->geometry()});
        w->hide();
    }
}

void restore()
{
    for (const SavedWindow &saved : g_saved) {
        if (!saved.window) continue;
        QScreen *screen = saved.window->screen() ? saved.window->screen() : QGuiApplication::primaryScreen();
        const QRect bounds = screen ? screen->availableGeometry() : saved.frame;
        saved.window->setGeometry(repairedFrame(saved.frame, bounds));
        saved.window->show();
        saved.window->raise();
        saved.window->activateWindow();
    }
    g_saved.clear();
    QWidget *largest = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!isTitledWindow(w) || !w->isVisible()) continue;
        if (!largest || w->width() * w->height() > largest->width() * largest->height()) largest = w;
    }
    if (largest) {
        largest->raise();
        largest->activateWindow();
    }
}

}  // namespace MainWindowVisibility
