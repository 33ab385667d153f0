#pragma once
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>

class AppState;
#include "app/shell/MainWindow.h"
class QAction;
class QIcon;
class QMenu;
class QSystemTrayIcon;
class SettingsStore;
class SheetClosingQuitter;
namespace updates {
class WhatsNewPresentation;
}

// Whether the main window opens on the main content (true) or the legal
// gate, from the launch arguments and the stored acceptance. Applies the
// test arguments' changes to the stored acceptance.
bool decideLegalGate(const QStringList &arguments, SettingsStore &defaults);

// What exists on screen for one run: the main window, the tray icon with its
// menu where a tray exists, and the one quit path every way of quitting takes.
class AppScenes : public QObject {
    Q_OBJECT
public:
    AppScenes(AppState &state, bool hasAcceptedLegal, QObject *parent = nullptr);
    ~AppScenes() override;

    MainWindow *mainWindow() const { return m_window; }
    QSystemTrayIcon *trayIcon() const { return m_tray; }
    // Closes open sheets, waits at most about a second for them, then ends
    // the run; an active recording is stopped and saved first.
    void quit();
    void showMainWindow();
    // True while any window-modal dialog (a sheet) is open.
    static bool hasAttachedSheet();
    // The application's own icon, in the sizes desktops ask for.
    static QIcon applicationIcon();
    void closeSheets();
    // A launch's command URLs, or a reopen when there are none. URLs that
    // arrive while the legal gate holds are kept and run once it is passed
    // and the first-run question and the release notes after it are done;
    // the gate comes forward meanwhile.
    void handleLaunchArguments(const QStringList &arguments);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void terminate();
    void followLegalGate();
    // Release notes of this version over the main content, once it shows.
    void presentWhatsNew();
    // Runs the launches held over the legal gate once nothing of the first
    // start is left to answer.
    void releaseHeldLaunches();
    // While the legal gate holds, leaves only opening the window and quitting enabled.
    void leaveOnlyOpenAndQuit(const QList<QAction *> &actions);
    // Holds a close of the main window while it says once that the app keeps running.
    bool holdCloseForNote();

    AppState &m_state;
    QPointer<MainWindow> m_window;
    QSystemTrayIcon *m_tray = nullptr;
    QMenu *m_trayMenu = nullptr;
    std::shared_ptr<SheetClosingQuitter> m_quitter;
    bool m_terminating = false;
    bool m_appliedShowDockIcon = true;
    bool m_noteUnderWay = false;
    bool m_quitRequested = false;
    QList<QStringList> m_heldLaunches;
    QPointer<updates::WhatsNewPresentation> m_whatsNew;
};
