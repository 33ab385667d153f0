#include "app/pages/settings/SettingsWindow.h"

#include "app/coordinator/AppState.h"
#include "app/pages/PageStyle.h"
#include "app/pages/settings/SettingsView.h"

#include <QVBoxLayout>

namespace {
QPointer<SettingsWindow> g_window;
}

SettingsWindow::SettingsWindow(AppState &state, QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("settingsWindow"));
    setWindowTitle(QStringLiteral("Vellumark Settings"));
    pagestyle::setBackground(this, ThemePalette::canvas());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new SettingsView(state);
    layout->addWidget(m_view);
    setFixedSize(kSize);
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
