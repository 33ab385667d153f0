#include "app/pages/settings/SettingsWindow.h"

#include "app/coordinator/AppState.h"
#include "app/look/PageStyle.h"
#include "app/pages/settings/SettingsView.h"
#include "app/look/ThemePalette.h"
#include "settings/WindowFit.h"

#include <QKeySequence>
#include <QShortcut>
#include <QVBoxLayout>

namespace {
QPointer<SettingsWindow> g_window;
}

SettingsWindow::SettingsWindow(AppState &state, QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("settingsWindow"));
    setWindowTitle(QStringLiteral("Vellumark Settings"));
    ThemePalette::applyToApplication();
    pagestyle::setBackground(this, ThemePalette::canvas());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new SettingsView(state);
    layout->addWidget(m_view);
    // Its designed size, less where the screen has less room: the tabs
    // scroll what no longer fits.
    setFixedSize(windowfit::boundedSize(this, kSize));

    // Escape and Ctrl+W close the window, as they close other settings
    // windows. A shortcut being recorded claims its keys first, so Escape
    // there only ends the recording.
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }
}

void SettingsWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    windowfit::keepOnScreenOnceShown(this);
}

SettingsWindow *SettingsWindow::present(AppState &state)
{
    if (!g_window) {
        g_window = new SettingsWindow(state);
        g_window->setAttribute(Qt::WA_DeleteOnClose);
        // Never outlives the coordinator it shows.
        SettingsWindow *window = g_window;
        QObject::connect(&state, &QObject::destroyed, window, [window] { delete window; });
    }
    g_window->show();
    g_window->raise();
    g_window->activateWindow();
    return g_window;
}

SettingsWindow *SettingsWindow::current() { return g_window; }
