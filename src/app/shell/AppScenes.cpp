#include "app/shell/AppScenes.h"
#include "app/hosts/ClipEditorSheetHost.h"

#include "app/coordinator/AppState.h"
#include "app/coordinator/GeneralPreferences.h"
#include "app/shell/MainWindow.h"
#include "app/coordinator/AppVersion.h"
#include "app/shell/MenuBarModel.h"
#include "app/look/ThemePalette.h"
#include "app/coordinator/RecordingFlowing.h"
#include "app/pages/settings/SettingsWindow.h"
#include "app/look/UpdateViewTheme.h"
#include "capture/SaveLocationPreferences.h"
#include "platform/DesktopNotifications.h"
#include "platform/Log.h"
#include "platform/SettingsStore.h"
#include "settings/LegalDocument.h"
#include "settings/SheetClosingQuitter.h"
#include "updates/DirectUpdateDriver.h"
#include "updates/ReleaseNotes.h"
#include "updates/UpdateCoordinator.h"
#include "updates/UpdatePrompter.h"
#include "updates/WhatsNewPresentation.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QShortcut>
#include <QSystemTrayIcon>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

// A visible dialog attached to another window.
QDialog *asSheet(QWidget *w)
{
    auto *dialog = qobject_cast<QDialog *>(w);
    return dialog && dialog->isVisible() && dialog->parentWidget() ? dialog : nullptr;
}

// Set once the user was told that closing the window leaves the app running.
const QString kStillRunningNoteShownKey = QStringLiteral("vellumark.stillRunningNoteShown");
const QString kStillRunningTitle = QStringLiteral("Vellumark is still running");
const QString kStillRunningText = QStringLiteral(
    "Its shortcuts keep working. To bring its window back, start Vellumark again; "
    "to quit, press Ctrl+Q in that window.");

}  // namespace

bool decideLegalGate(const QStringList &arguments, SettingsStore &defaults)
{
    const auto has = [&](const char *flag) { return arguments.contains(QLatin1String(flag)); };
    if (has("--uitesting")) {
        if (has("--uitesting-accepted-legal")) legal::recordAcceptance(defaults);
        else legal::resetAcceptance(defaults);
    }
    if (has("--force-legal-gate")) {
        legal::resetAcceptance(defaults);
        return false;
    }
    return legal::isAccepted(defaults);
}

AppScenes::AppScenes(AppState &state, bool hasAcceptedLegal, QObject *parent) : QObject(parent), m_state(state)
{
    // The update driver reads its key, feed and last check from the app's
    // settings file, through a store of its own that outlives this run's
    // state; the menus built with the window already ask it.
    updates::DirectUpdateDriver::configureShared(std::make_shared<SettingsStore>(state.defaults().fileName()));

    m_window = new MainWindow(state, hasAcceptedLegal);
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_window->setQuitAction([this] { quit(); });
    new ClipEditorSheetHost(
        state, [&history = state.historyFlows()](const HistoryItem &item) { history.addHistoryItem(item); }, m_window,
        this);

    m_quitter = std::make_shared<SheetClosingQuitter>(
        [] { return hasAttachedSheet(); }, [this] { closeSheets(); }, [this] { terminate(); },
        [this](double seconds, std::function<void()> step) {
            QTimer::singleShot(static_cast<int>(seconds * 1000), this, std::move(step));
        });

    // Ctrl+Q pressed inside a sheet: the main window's shortcut is blocked by
    // the sheet's modality, so the key is caught on its way to the sheet.
    qApp->installEventFilter(this);

    // The open-history hot key brings the main window forward.
    connect(&state, &AppState::activationRequested, this, &AppScenes::showMainWindow);

    // The desktop's own shortcuts, for the hot-key availability check; read
    // off the GUI thread, since reading them may run a command.
    state.hotkeyRouting().refreshDesktopShortcuts();

    // The taskbar preference follows every change of the coordinator's value.
    m_appliedShowDockIcon = state.showDockIcon();
    // Launches held over the legal gate wait for the first start's questions.
    connect(&state, &AppState::changed, this, &AppScenes::releaseHeldLaunches);
    connect(&state, &AppState::changed, this, [this] {
        if (m_state.showDockIcon() == m_appliedShowDockIcon) return;
        m_appliedShowDockIcon = m_state.showDockIcon();
        GeneralPreferences::apply(m_appliedShowDockIcon);
    });

    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_tray = new QSystemTrayIcon(applicationIcon(), this);
        m_tray->setToolTip(QStringLiteral("Vellumark"));
        m_trayMenu = new QMenu;
        const TrayMenuActions actions{[this] { showMainWindow(); },
                                      [this] { SettingsWindow::present(m_state); },
                                      [this] { quit(); }};
        auto rebuild = [this, actions] {
            MenuBarModel::fillMenu(m_trayMenu, MenuBarModel::trayMenu(m_state, actions));
            leaveOnlyOpenAndQuit(m_trayMenu->actions());
        };
        rebuild();
        connect(m_trayMenu, &QMenu::aboutToShow, this, rebuild);
        m_tray->setContextMenu(m_trayMenu);
        // The item's menu opens on a plain click too, as a menu-bar item's does.
        connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason != QSystemTrayIcon::Trigger || m_trayMenu->isVisible()) return;
            m_trayMenu->popup(QCursor::pos());
        });
        m_tray->show();
    }
    m_state.setLegalGateShown(!hasAcceptedLegal);
    if (!hasAcceptedLegal) followLegalGate();
    else presentWhatsNew();
    // Only shown: the window manager gives a newly mapped window the focus.
    // An activation asked for now would go out only once the toolkit sees the
    // window mapped, which on a busy machine can be after the user has
    // already clicked another window, and would take the focus back from it.
    if (m_window) m_window->show();

    // What changed in this version, shown once the terms are accepted; then
    // the update checks (nothing at all in a build without them).
    updates::UpdateCoordinator::shared().setWhatsNew(
        updates::pendingWhatsNewEntry(appVersionAndBuild().first, m_state.defaults()));
    new updates::UpdatePrompter(updates::DirectUpdateDriver::shared(), [this] { return m_window.data(); }, this);
    updates::DirectUpdateDriver::shared().start();
}

void AppScenes::presentWhatsNew()
{
    if (!m_window) return;
    auto *presentation = new updates::WhatsNewPresentation(updates::UpdateCoordinator::shared(), m_state.defaults(),
                                                           m_window, updateViewColors());
    // The first-run question comes first, the notes once it is answered: two
    // window-modal sheets on one window leave only the later one answering,
    // and the question, kept above, would cover it.
    presentation->holdWhile([this] {
        return m_state.isPresentingSaveLocationSetup() ||
               SaveLocationPreferences::needsSetup(m_state.saveLocations(), m_state.defaults());
    });
    connect(&m_state, &AppState::changed, presentation, &updates::WhatsNewPresentation::update);
    connect(presentation, &updates::WhatsNewPresentation::settled, this, &AppScenes::releaseHeldLaunches);
    m_whatsNew = presentation;
}

void AppScenes::releaseHeldLaunches()
{
    if (m_heldLaunches.isEmpty() || m_state.isLegalGateShown()) return;
    // The first-run question and the release notes come first: a palette
    // or a switcher opened now would cover them.
    if (m_state.isPresentingSaveLocationSetup() ||
        SaveLocationPreferences::needsSetup(m_state.saveLocations(), m_state.defaults()))
        return;
    if (m_whatsNew && !m_whatsNew->isSettled()) return;
    for (const QStringList &held : std::exchange(m_heldLaunches, {})) m_state.handleLaunchArguments(held);
}

void AppScenes::followLegalGate()
{
    QWidget *gate = m_window->findChild<QWidget *>(QStringLiteral("legalAcceptanceView"));
    if (!gate) {
        m_state.setLegalGateShown(false);
        presentWhatsNew();
        return;
    }
    // Until the terms are accepted the menus offer only the way out, and the
    // open shortcut opens nothing: the gate replaces itself with the content
    // once Continue has stored the acceptance.
    auto *open = m_window->findChild<QShortcut *>(QStringLiteral("openMediaShortcut"));
    if (open) open->setEnabled(false);
    for (QMenu *menu : m_window->menuBar()->findChildren<QMenu *>(Qt::FindDirectChildrenOnly))
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { leaveOnlyOpenAndQuit(menu->actions()); });
    connect(gate, &QObject::destroyed, this, [this, open = QPointer<QShortcut>(open)] {
        m_state.setLegalGateShown(false);
        if (open) open->setEnabled(true);
        presentWhatsNew();
        releaseHeldLaunches();
    });
}

void AppScenes::handleLaunchArguments(const QStringList &arguments)
{
    const bool commands = std::any_of(arguments.begin(), arguments.end(), [](const QString &argument) {
        return argument.startsWith(QStringLiteral("vellumark:"), Qt::CaseInsensitive);
    });
    if (!commands || !m_state.isLegalGateShown()) {
        m_state.handleLaunchArguments(arguments);
        return;
    }
    qCInfo(lcApp, "a command URL waits until the terms are accepted");
    m_heldLaunches << arguments;
    showMainWindow();
}

void AppScenes::leaveOnlyOpenAndQuit(const QList<QAction *> &actions)
{
    if (!m_state.isLegalGateShown()) return;
    for (QAction *action : actions) {
        const QString text = action->text();
        if (!text.startsWith(QStringLiteral("Quit")) && !text.startsWith(QStringLiteral("Open Vellumark")))
            action->setEnabled(false);
    }
}

AppScenes::~AppScenes()
{
    delete m_trayMenu;
    delete m_window;
}

void AppScenes::showMainWindow()
{
    if (!m_window) return;
    // A minimised window comes back as it was before it went.
    if (m_window->isMinimized()) m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

QIcon AppScenes::applicationIcon()
{
    // The icons live in this static library: register them before first use.
    static const bool registered = [] {
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    (void)registered;
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/vellumark-%1.png").arg(size), QSize(size, size));
    return icon;
}

bool AppScenes::hasAttachedSheet()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (asSheet(w)) return true;
    return false;
}

void AppScenes::closeSheets()
{
    // Editor sessions and the first-run prompt close (their pending saves are
    // flushed by their owners on the way), then every sheet on screen, and
    // the window that carried it.
    m_state.editors().closeSheets();
    QList<QPointer<QDialog>> sheets;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (QDialog *dialog = asSheet(w)) sheets << dialog;
    for (const QPointer<QDialog> &sheet : sheets) {
        if (!sheet || !sheet->isVisible()) continue;
        QPointer<QWidget> carrier = sheet->parentWidget()->window();
        sheet->reject();
        if (carrier && carrier != sheet) carrier->close();
    }
}

bool AppScenes::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Close && watched == m_window) return holdCloseForNote();
    if (event->type() != QEvent::KeyPress) return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (QKeySequence(key->keyCombination()) != QKeySequence(Qt::CTRL | Qt::Key_Q)) return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    QDialog *sheet = widget ? asSheet(widget->window()) : nullptr;
    if (!sheet || sheet->windowModality() == Qt::NonModal) return false;
    // A widget that claims every key (a shortcut recorder) keeps Ctrl+Q.
    QKeyEvent claim(QEvent::ShortcutOverride, key->key(), key->modifiers(), key->nativeScanCode(),
                    key->nativeVirtualKey(), key->nativeModifiers(), key->text());
    claim.ignore();
    QCoreApplication::sendEvent(widget, &claim);
    if (claim.isAccepted()) return false;
    key->accept();
    quit();
    return true;
}

void AppScenes::quit()
{
    // Closing the sheets closes the windows that carry them: part of
    // quitting, not a window the user closed.
    m_quitRequested = true;
    m_quitter->quit();
}

void AppScenes::terminate()
{
    if (m_terminating) return;
    RecordingFlowing *flows = m_state.recordingFlows();
    const bool recording = flows && (flows->isRecordingPrepPending() || isActive(m_state.recordingSession().phase) ||
                                     flows->isActive());
    if (!recording) {
        m_terminating = true;
        QApplication::quit();
        return;
    }
    // A running recording is finished and saved before the run ends.
    m_terminating = true;
    QPointer<AppScenes> self(this);
    flows->stopRecording([self] { QApplication::quit(); });
}

bool AppScenes::holdCloseForNote()
{
    // While quitting the window goes; with a tray the way back is in sight.
    if (m_quitRequested || m_terminating || m_tray) return false;
    if (m_noteUnderWay) return true;
    if (m_state.defaults().boolValue(kStillRunningNoteShownKey)) return false;
    m_state.defaults().setBool(kStillRunningNoteShownKey, true);
    // Without a tray nothing on screen says the app is still there: say so
    // once, through the desktop's notices where a service answers, else in
    // a note before the window goes.
    m_noteUnderWay = true;
    desktopnotifications::notify(kStillRunningTitle, kStillRunningText, this, [this](bool delivered) {
        if (delivered) {
            m_noteUnderWay = false;
            if (m_window) m_window->hide();
            return;
        }
        auto *note = new QMessageBox(QMessageBox::Information, kStillRunningTitle, kStillRunningTitle,
                                     QMessageBox::Ok, m_window);
        note->setObjectName(QStringLiteral("stillRunningNote"));
        note->setInformativeText(kStillRunningText);
        note->setAttribute(Qt::WA_DeleteOnClose);
        connect(note, &QDialog::finished, this, [this] {
            m_noteUnderWay = false;
            if (m_window) m_window->hide();
        });
        note->open();
    });
    return true;
}
