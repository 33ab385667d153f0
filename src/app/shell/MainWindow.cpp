#include "app/shell/MainWindow.h"

#include "app/coordinator/AppState.h"
#include "app/coordinator/GeneralPreferences.h"
#include "app/flows/HotkeyRouting.h"
#include "app/shell/MenuBarModel.h"
#include "app/look/ThemePalette.h"
#include "app/pages/CaptureView.h"
#include "app/look/PageStyle.h"
#include "app/pages/HistoryView.h"
#include "app/pages/WindowsView.h"
#include "app/pages/settings/SettingsView.h"
#include "capture/SaveLocationSetupView.h"
#include "settings/LegalAcceptanceView.h"
#include "settings/WindowFit.h"

#include <QButtonGroup>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

using namespace pagestyle;

namespace {

QIcon sectionIcon(AppSection section, QStyle *style)
{
    switch (section) {
    case AppSection::history: return style->standardIcon(QStyle::SP_FileDialogDetailedView);
    case AppSection::capture: return style->standardIcon(QStyle::SP_DesktopIcon);
    case AppSection::windows: return style->standardIcon(QStyle::SP_TitleBarNormalButton);
    case AppSection::settings: return style->standardIcon(QStyle::SP_FileDialogInfoView);
    }
    return {};
}

// The sections that have no page of their own yet show their title and a line.
QWidget *placeholderPage(AppSection section)
{
    auto *page = new QWidget;
    page->setObjectName(rawValue(section) + QStringLiteral("View"));
    setBackground(page, ThemePalette::canvas());
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(28, 28, 28, 28);
    column->addWidget(label(title(section), systemFont(30, QFont::Bold), ThemePalette::ink()));
    column->addWidget(label(QStringLiteral("This page is on its way."), systemFont(15), ThemePalette::inkMuted()));
    column->addStretch(1);
    return page;
}

}  // namespace

ContentView::ContentView(AppState &state, QWidget *parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("mainContent"));
    setAccessibleName(QStringLiteral("Vellumark"));
    setBackground(this, ThemePalette::canvas());
    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *sidebar = new QWidget;
    sidebar->setObjectName(QStringLiteral("sidebar"));
    sidebar->setAccessibleName(QStringLiteral("Sidebar"));
    // The column's ideal width (it may be 180 to 240); nothing resizes it.
    sidebar->setFixedWidth(200);
    setBackground(sidebar, ThemePalette::surfaceAlt().lighter(102));
    auto *side = new QVBoxLayout(sidebar);
    side->setContentsMargins(0, 10, 0, 0);
    side->setSpacing(2);
    m_rows = new QButtonGroup(this);
    m_rows->setExclusive(true);
    auto addRow = [&](AppSection section) {
        auto *row = new QPushButton(sectionIcon(section, style()), title(section));
        identify(row, sidebarIdentifier(section));
        row->setCheckable(true);
        row->setFlat(true);
        row->setFocusPolicy(Qt::StrongFocus);
        row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 6px 12px; margin: 0 8px; border: none; "
                                          "border-radius: 6px; color: %1; } QPushButton:checked { background: %2; }")
                               .arg(ThemePalette::ink().name(), ThemePalette::accentWash().darker(104).name()));
        m_rows->addButton(row, static_cast<int>(section));
        side->addWidget(row);
    };
    for (AppSection section : kSidebarSections) addRow(section);
    side->addSpacing(12);
    addRow(AppSection::settings);
    side->addStretch(1);
    connect(m_rows, &QButtonGroup::idClicked, this,
            [this](int id) { m_state.setSection(static_cast<AppSection>(id)); });

    // Brand footer, fixed at the bottom of the sidebar.
    auto *footer = new QWidget;
    footer->setObjectName(QStringLiteral("brandFooter"));
    setBackground(footer, ThemePalette::surfaceAlt());
    auto *lines = new QVBoxLayout(footer);
    lines->setContentsMargins(14, 14, 14, 14);
    lines->setSpacing(2);
    QColor maker = ThemePalette::inkMuted();
    maker.setAlphaF(0.8);
    lines->addWidget(label(QStringLiteral("Vellumark"), systemFont(13, QFont::DemiBold), ThemePalette::ink()));
    auto *tagline = label(QStringLiteral("Capture. Record. Arrange."), systemFont(11, QFont::Medium), ThemePalette::inkMuted());
    // Wider fonts than the designed one would cut the line off at the column's edge.
    tagline->setWordWrap(true);
    lines->addWidget(tagline);
    lines->addWidget(label(QStringLiteral("Corvanta"), systemFont(10), maker));
    side->addWidget(divider(ThemePalette::hairline()));
    side->addWidget(footer);
    root->addWidget(sidebar);
    root->addWidget(divider(ThemePalette::hairline()));
    root->itemAt(1)->widget()->setFixedWidth(1);
    root->itemAt(1)->widget()->setMinimumHeight(0);
    root->itemAt(1)->widget()->setMaximumHeight(QWIDGETSIZE_MAX);

    m_detail = new QStackedWidget;
    m_detail->setObjectName(QStringLiteral("detail"));
    setBackground(m_detail, ThemePalette::canvas());
    // A page wider or taller than the room the screen leaves the window
    // scrolls inside its column instead of pushing the window off screen.
    auto *detailScroll = new QScrollArea;
    detailScroll->setObjectName(QStringLiteral("detailScroll"));
    detailScroll->setWidgetResizable(true);
    detailScroll->setFrameShape(QFrame::NoFrame);
    setBackground(detailScroll->viewport(), ThemePalette::canvas());
    detailScroll->setWidget(m_detail);
    root->addWidget(detailScroll, 1);

    connect(&m_state, &AppState::changed, this, [this] { showSection(m_state.section()); });
    showSection(m_state.section());
}

void ContentView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_state.saveFolders().showSaveLocationSetupIfNeeded();
}

QWidget *ContentView::makePage(AppSection section)
{
    switch (section) {
    case AppSection::history: return new HistoryView(m_state);
    case AppSection::capture: return new CaptureView(m_state);
    case AppSection::windows: return new WindowsView(m_state);
    case AppSection::settings: return new SettingsView(m_state);
    }
    return placeholderPage(section);
}

void ContentView::showSection(AppSection section)
{
    if (m_shown == section) return;
    m_shown = section;
    if (QAbstractButton *row = m_rows->button(static_cast<int>(section))) row->setChecked(true);
    // Each page starts afresh whenever its section is chosen.
    if (m_page) m_page->deleteLater();
    m_page = makePage(section);
    m_detail->addWidget(m_page);
    m_detail->setCurrentWidget(m_page);
}

MainWindow::MainWindow(AppState &state, bool hasAcceptedLegal, QWidget *parent)
    : QMainWindow(parent), m_state(state), m_hasAcceptedLegal(hasAcceptedLegal)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Vellumark"));
    setProperty(GeneralPreferences::kMainWindowProperty, true);
    // One light look whatever the desktop's theme: the standard widgets (the
    // menu bar, the gate's agree box, the settings' labels) draw with it too.
    ThemePalette::applyToApplication();
    windowfit::placeOnPrimaryScreen(this, kDefaultSize);
    setBackground(this, ThemePalette::canvas());
    buildMenus();
    connect(&m_state, &AppState::changed, this, &MainWindow::followSaveLocationSetup);
    if (m_hasAcceptedLegal) {
        showContent();
    } else {
        auto *gate = new LegalAcceptanceView(m_state.defaults(), [this] {
            m_hasAcceptedLegal = true;
            // Leave the gate's own button handler before it is replaced.
            QMetaObject::invokeMethod(this, &MainWindow::showContent, Qt::QueuedConnection);
        }, nullptr, settingsColors());
        setCentralWidget(gate);
    }
}

void MainWindow::showEvent(QShowEvent *event)
{
    // Sent just before the window is mapped: the taskbar state is written
    // while the window manager still reads it from the window.
    GeneralPreferences::applyToWindow(*this);
    QMainWindow::showEvent(event);
    // Once the window manager has framed and placed the window, the frame
    // too stays inside the screen's free area.
    windowfit::keepOnScreenOnceShown(this);
}

void MainWindow::showContent()
{
    if (m_content) return;
    m_content = new ContentView(m_state);
    setCentralWidget(m_content);
}

void MainWindow::followSaveLocationSetup()
{
    const bool wanted = m_content && m_state.isPresentingSaveLocationSetup();
    if (!wanted) {
        if (m_saveLocationSetup) m_saveLocationSetup->dismiss();
        return;
    }
    // A new user learns on the first question which default shortcuts the
    // desktop won't let through (registration may finish after it opened).
    const QString superKeyNotice = m_state.hotkeyRouting().superKeyNotice();
    const QString shortcutNotice =
        superKeyNotice.isEmpty()
            ? QString()
            : superKeyNotice + QStringLiteral(" You can pick shortcuts without Super in Settings, under Hotkeys.");
    if (m_saveLocationSetup) {
        m_saveLocationSetup->setShortcutNotice(shortcutNotice);
        return;
    }
    auto *sheet = new SaveLocationSetupView(m_state.defaultCapturesDirectory(), QDir::homePath(), this);
    sheet->setShortcutNotice(shortcutNotice);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    SaveFolderFlows *folders = &m_state.saveFolders();
    connect(sheet, &SaveLocationSetupView::useDefaultFolderRequested, folders,
            &SaveFolderFlows::confirmDefaultSaveLocation);
    // The folder panel runs its own loop: leave the button's handler first.
    connect(sheet, &SaveLocationSetupView::chooseFolderRequested, folders, &SaveFolderFlows::chooseSaveLocationAtSetup,
            Qt::QueuedConnection);
    m_saveLocationSetup = sheet;
    // Asked from the content's first show: the sheet opens once the window
    // itself is on screen, so it is placed over it.
    QMetaObject::invokeMethod(this, [this] {
        if (m_saveLocationSetup && !m_saveLocationSetup->isVisible() && m_state.isPresentingSaveLocationSetup())
            m_saveLocationSetup->open();
    }, Qt::QueuedConnection);
}

void MainWindow::buildMenus()
{
    auto *quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    quit->setContext(Qt::ApplicationShortcut);
    connect(quit, &QShortcut::activated, this, [this] {
        if (m_quit) m_quit();
        else QGuiApplication::quit();
    });
    // "Open Image or Video…" answers wherever the application has focus, as
    // the main menu's commands do.
    auto *open = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), this);
    open->setObjectName(QStringLiteral("openMediaShortcut"));
    open->setContext(Qt::ApplicationShortcut);
    connect(open, &QShortcut::activated, this, [this] { m_state.editors().chooseFileToEdit(); });
    // The main menu is rebuilt each time one of its menus opens, so shortcuts
    // follow the current bindings.
    auto *bar = menuBar();
    auto *file = bar->addMenu(QStringLiteral("&File"));
    connect(file, &QMenu::aboutToShow, this, [this, file] { MenuBarModel::fillMenu(file, MenuBarModel::fileMenu(m_state, m_quit)); });
    MenuBarModel::fillMenu(file, MenuBarModel::fileMenu(m_state, m_quit));
    auto *view = bar->addMenu(QStringLiteral("&View"));
    connect(view, &QMenu::aboutToShow, this, [this, view] { MenuBarModel::fillMenu(view, MenuBarModel::viewMenu(m_state)); });
    MenuBarModel::fillMenu(view, MenuBarModel::viewMenu(m_state));
    auto *capture = bar->addMenu(QStringLiteral("&Capture"));
    connect(capture, &QMenu::aboutToShow, this,
            [this, capture] { MenuBarModel::fillMenu(capture, MenuBarModel::captureMenu(m_state)); });
    MenuBarModel::fillMenu(capture, MenuBarModel::captureMenu(m_state));
    auto *snap = bar->addMenu(QStringLiteral("&Snap"));
    connect(snap, &QMenu::aboutToShow, this, [this, snap] { MenuBarModel::fillMenu(snap, MenuBarModel::snapMenu(m_state)); });
    MenuBarModel::fillMenu(snap, MenuBarModel::snapMenu(m_state));
}
