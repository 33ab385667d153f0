/*
 * Shows which window will be moved, offers the actions that move it, and fills the space below
 * with the cards of the chosen tab. The fixed frame is made by `buildContent()` with empty texts,
 * and `refresh()` then fills those in and builds the cards, so the second must follow the first.
 * Changes in the application state or the snap preferences are gathered into one queued refresh,
 * because a refresh deletes cards that may still be handling a click. The target window is a
 * snapshot, taken again when the page is shown or the application becomes active.
 */
#include "app/pages/WindowsView.h"

#include "app/coordinator/AppState.h"
#include "app/look/ThemeNotifier.h"
#include "app/look/ThemePalette.h"
#include "app/look/PageStyle.h"
#include "app/pages/WindowsDisplayLayoutSection.h"
#include "app/pages/WindowsSwitcherSection.h"
#include "hotkeys/HotkeyKeyNames.h"
#include "windows/WindowSnapService.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

using namespace pagestyle;

namespace {
// Limits only the plus button. A stored gap above it is kept and can still be stepped down.
constexpr int kGapMax = 32;

// Turns on word wrapping and hands the same label back, so that a call can sit inside
// `addWidget()`. It does not touch the colour, which comes from `label()`; the red error text goes
// through here too.
QLabel *muted(QLabel *l)
{
    l->setWordWrap(true);
    return l;
}
}  // namespace

// The cards of the arrange page, in the order they appear there. Each group has a title, a line of
// explanation and its actions.
const std::vector<WindowsView::Group> &WindowsView::arrangeGroups()
{
    using A = WindowSnapAction;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid however often the page is rebuilt.
    static const std::vector<Group> groups = {
        {QStringLiteral("Halves"), QStringLiteral("Fill the left, right, top or bottom of the screen."),
         {A::leftHalf, A::rightHalf, A::topHalf, A::bottomHalf}},
        {QStringLiteral("Quarters"), QStringLiteral("Fill one corner of the screen."),
         {A::topLeft, A::topRight, A::bottomLeft, A::bottomRight}},
        {QStringLiteral("Thirds"), QStringLiteral("Fit three windows side by side, or two-thirds plus a third."),
         {A::firstThird, A::centerThird, A::lastThird, A::leftTwoThirds, A::rightTwoThirds}},
        {QStringLiteral("Narrow columns"), QStringLiteral("Four or six full-height columns, for wide and ultrawide screens."),
         {A::firstFourth, A::secondFourth, A::thirdFourth, A::lastFourth, A::firstSixth, A::secondSixth, A::thirdSixth,
          A::fourthSixth, A::fifthSixth, A::lastSixth, A::leftFiveSixths, A::rightFiveSixths}},
        {QStringLiteral("Size cycling"), QStringLiteral("Press the same shortcut again to step through several sizes."),
         {A::cycleLeft, A::cycleRight, A::cycleMaximize}},
        {QStringLiteral("Move and resize"), QStringLiteral("Grow, shrink, centre, or send a window to another monitor."),
         {A::maximize, A::almostMaximize, A::maximizeHeight, A::maximizeWidth, A::center, A::larger, A::smaller,
          A::nextDisplay, A::previousDisplay, A::restore, A::fillLeft, A::fillRight, A::throwLeft, A::throwRight,
          A::stash, A::unstash}},
        {QStringLiteral("Grid"), QStringLiteral("Place a window in one cell of a grid."),
         {A::grid2x2BL, A::grid2x2BR, A::grid2x2TL, A::grid2x2TR, A::grid3x3Center}},
        {QStringLiteral("Multiple windows"), QStringLiteral("Fan out or tile every window of the app you were using."),
         {A::cascadeApp, A::tileApp}},
    };
    return groups;
}

// Kept apart from `arrangeGroups()` because its card belongs to another tab, below the display
// layout section.
const WindowsView::Group &WindowsView::layoutGroup()
{
    static const Group group{QStringLiteral("Saved layouts"),
                             QStringLiteral("Remember where one app's windows are, then put them back whenever you like."),
                             {WindowSnapAction::saveLayout, WindowSnapAction::restoreLayout}};
    return group;
}

WindowsView::WindowsView(AppState &state, QWidget *parent) : QWidget(parent), m_state(state)
{
    identify(this, QStringLiteral("windowsView"));
    setBackground(this, ThemePalette::canvas());
    // Loaded before `buildContent()`, which takes its text sizes and spacing from it.
    m_theme = ThemeSettings::load(m_state.defaults());

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    identify(scroll, QStringLiteral("windowsScroll"));
    // Lets the content follow the width of the viewport, without which the wrapped texts would not
    // adapt to the window.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content wraps to the width it gets; below its narrowest it scrolls
    // sideways rather than cutting the right column off.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    root->addWidget(scroll);
    // Has to be set before `buildContent()`, which hands the new content to it.
    m_scroll = scroll;
    buildContent();

    // The gap as stored, as a whole number; loading it stores nothing.
    m_gapPoints = static_cast<int>(std::trunc(snap().gap()));

    // This signal and `preferencesChanged` may come from a control on one of the cards, so they go
    // through the queue. The error and title signals only change texts in the fixed frame and can
    // be handled directly.
    connect(&m_state, &AppState::changed, this, &WindowsView::scheduleRefresh);
    connect(&snap(), &WindowSnapService::lastErrorChanged, this, &WindowsView::refreshStatus);
    connect(&snap(), &WindowSnapService::lastActionTitleChanged, this, &WindowsView::refreshStatus);
    connect(&snap(), &WindowSnapService::preferencesChanged, this, &WindowsView::scheduleRefresh);
    connect(&ThemeNotifier::shared(), &ThemeNotifier::changed, this, [this] {
        // Every text is sized by the theme: the content is built again.
        m_theme = ThemeSettings::load(m_state.defaults());
        // The new labels start out empty and no card exists yet, so `refresh()` has to follow at
        // once. The chosen tab, the gap and the target are members of the view and survive the
        // rebuild.
        buildContent();
        refresh();
    });
    // Coming back from another application names the window clicked there.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        // Only becoming active matters. On leaving, the old target stays until the user returns,
        // having perhaps clicked another window.
        if (s == Qt::ApplicationActive) refreshTarget();
    });
    refresh();
}

WindowSnapService &WindowsView::snap() { return m_state.windowSnap(); }

// Makes the whole content anew, for the first display and after each theme change. The label and
// button members are pointed at the new widgets here, so nothing may keep the old pointers across
// this call.
void WindowsView::buildContent()
{
    // The old tabs and cards are children of the content that `setWidget()` deletes below. Were
    // they left in these lists, `rebuildPage()` would delete the cards a second time and touch
    // dead tabs.
    m_tabs.clear();
    m_pageItems.clear();
    auto *content = new QWidget;
    setBackground(content, ThemePalette::canvas());
    m_stack = new QVBoxLayout(content);
    m_stack->setContentsMargins(28, 28, 28, 28);
    m_stack->setSpacing(20);
    m_stack->addWidget(buildHeader());
    m_stack->addWidget(buildBanner());
    m_notice = label(QString(), systemFont(scaled(13)), ThemePalette::accent());
    identify(m_notice, QStringLiteral("windowsSnapNotice"));
    m_notice->setWordWrap(true);
    m_stack->addWidget(m_notice);
    m_stack->addWidget(buildActionRow());
    m_stack->addWidget(buildTabs());
    // The closing stretch keeps the cards at the top when the page is short. `rebuildPage()`
    // counts on it being the last item of the stack.
    m_stack->addStretch(1);
    m_scroll->setWidget(content);  // the old content, if any, goes with it
}

// The page can be shown while the application is already active, when no state change would
// announce it, so the target is read here as well.
void WindowsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refreshTarget();
}

QWidget *WindowsView::buildHeader()
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(6);
    titles->addWidget(label(QStringLiteral("Windows"), systemFont(scaled(30), QFont::Bold), ThemePalette::ink()));
    titles->addWidget(muted(label(QStringLiteral("Move and resize the window you were just using — without dragging it."),
                                  systemFont(scaled(15)), ThemePalette::inkMuted())));
    row->addLayout(titles, 1);
    auto *help = new SectionHelpButton(QStringLiteral("windowsHelpButton"));
    connect(help, &QPushButton::clicked, this, [this] { setShowHelp(true); });
    row->addWidget(help, 0, Qt::AlignTop);
    return header;
}

QWidget *WindowsView::buildBanner()
{
    auto *banner = new QFrame;
    identify(banner, QStringLiteral("windowsTargetBanner"));
    // The style below applies only to frames with this property. QLabel is itself a QFrame, so a
    // plain `QFrame` rule would also give the labels inside the card its background and rounded
    // corners.
    banner->setProperty("card", true);
    banner->setStyleSheet(QStringLiteral("QFrame[card=\"true\"] { background: %1; border-radius: 10px; }")
                              .arg(ThemePalette::surfaceAlt().name()));
    auto *stack = new QVBoxLayout(banner);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(6);
    // Holds the fixed words and the window's name together, so that one `setVisible()` in
    // `refreshStatus()` swaps the pair for the hint about choosing a window.
    m_targetReady = new QWidget;
    identify(m_targetReady, QStringLiteral("windowsTargetReady"));
    auto *ready = new QHBoxLayout(m_targetReady);
    ready->setContentsMargins(0, 0, 0, 0);
    ready->setSpacing(0);
    ready->addWidget(label(QStringLiteral("Ready to move: "), systemFont(scaled(14)), ThemePalette::inkMuted()));
    // The name is outside text (a window title): shown literally, elided by wrapping.
    m_targetName = label(QString(), systemFont(scaled(14), QFont::DemiBold), ThemePalette::ink());
    identify(m_targetName, QStringLiteral("windowsTargetName"));
    m_targetName->setWordWrap(true);
    ready->addWidget(m_targetName, 1);
    m_targetEmpty = muted(label(QStringLiteral("No window chosen yet. Click any window in another app, then come back "
                                               "here — or just press a shortcut while you are using it."),
                                systemFont(scaled(13)), ThemePalette::inkMuted()));
    identify(m_targetEmpty, QStringLiteral("windowsTargetEmpty"));
    // Sits in the banner but does not depend on the target: an error can show with or without a
    // chosen window.
    m_error = muted(label(QString(), systemFont(scaled(12)), ThemePalette::danger()));
    identify(m_error, QStringLiteral("windowsSnapError"));
    stack->addWidget(m_targetReady);
    stack->addWidget(m_targetEmpty);
    stack->addWidget(m_error);
    return banner;
}

QWidget *WindowsView::buildActionRow()
{
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    m_openPalette = new QPushButton(QStringLiteral("Open Snap Palette"));
    identify(m_openPalette, QStringLiteral("windowsOpenPalette"));
    m_openPalette->setDefault(true);
    setTextColor(m_openPalette, ThemePalette::accent());
    connect(m_openPalette, &QPushButton::clicked, &m_state, &AppState::toggleSnapPalette);
    h->addWidget(m_openPalette, 0, Qt::AlignTop);
    m_openSwitcher = new QPushButton(QStringLiteral("Open Switcher"));
    identify(m_openSwitcher, QStringLiteral("windowsOpenSwitcher"));
    connect(m_openSwitcher, &QPushButton::clicked, this, [this] { m_state.openWindowPeek(); });
    h->addWidget(m_openSwitcher, 0, Qt::AlignTop);

    auto *gap = new QVBoxLayout;
    gap->setSpacing(2);
    auto *stepper = new QWidget;
    identify(stepper, QStringLiteral("windowsGapStepper"));
    auto *s = new QHBoxLayout(stepper);
    s->setContentsMargins(0, 0, 0, 0);
    s->setSpacing(6);
    m_gapLabel = label(QString(), systemFont(scaled(13)), ThemePalette::ink());
    identify(m_gapLabel, QStringLiteral("windowsGapValue"));
    m_gapDown = new QPushButton(QStringLiteral("−"));
    identify(m_gapDown, QStringLiteral("windowsGapDecrement"));
    m_gapUp = new QPushButton(QStringLiteral("+"));
    identify(m_gapUp, QStringLiteral("windowsGapIncrement"));
    for (auto *b : {m_gapDown, m_gapUp}) b->setFixedWidth(32);
    // Both buttons share `stepGap()`, which checks the limits itself as well as having the buttons
    // disabled at them.
    connect(m_gapDown, &QPushButton::clicked, this, [this] { stepGap(-1); });
    connect(m_gapUp, &QPushButton::clicked, this, [this] { stepGap(1); });
    s->addWidget(m_gapLabel);
    s->addWidget(m_gapDown);
    s->addWidget(m_gapUp);
    s->addStretch(1);
    gap->addWidget(stepper);
    auto *help = label(QStringLiteral("Spacing between tiled windows on the next snap (not a live preview)."),
                       systemFont(scaled(12)), ThemePalette::inkMuted());
    identify(help, QStringLiteral("windowsGapHelp"));
    help->setWordWrap(true);
    gap->addWidget(help);
    // The gap column takes the width the two buttons leave, so its help line has room before it
    // wraps.
    h->addLayout(gap, 1);
    return row;
}

QWidget *WindowsView::buildTabs()
{
    auto *box = new QWidget;
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    // The cast drops the fraction: a density of 0.75 would give 4 pixels from 4.5. The tab padding
    // below is worked out the same way.
    v->setSpacing(static_cast<int>(6 * m_theme.density));
    auto *picker = new QFrame;
    identify(picker, QStringLiteral("windowsPagePicker"));
    picker->setProperty("card", true);
    picker->setStyleSheet(QStringLiteral("QFrame[card=\"true\"] { background: %1; border-radius: 10px; "
                                         "border: 1px solid rgba(26, 35, 48, 31); }")
                              .arg(ThemePalette::surfaceAlt().name()));
    auto *tabs = new QHBoxLayout(picker);
    tabs->setContentsMargins(4, 4, 4, 4);
    tabs->setSpacing(4);
    // One button for each page, in the order of `kAllWindowsPages`. `rebuildPage()` pairs buttons
    // and pages by index, so `m_tabs` must keep this order.
    for (WindowsPage page : kAllWindowsPages) {
        auto *tab = new QPushButton(tabLabel(page));
        identify(tab, QStringLiteral("windowsTab-") + rawValue(page));
        tab->setCheckable(true);
        tab->setFlat(true);
        tab->setFont(systemFont(scaled(14), QFont::Medium));
        const int padX = static_cast<int>(14 * m_theme.density), padY = static_cast<int>(6 * m_theme.density);
        // CSS names the vertical padding first, hence `padY` before `padX`: at a density of 1 this
        // reads "6px 14px". The three colours then fill the remaining places, from %3 to %5.
        tab->setStyleSheet(QStringLiteral("QPushButton { padding: %1px %2px; border: none; border-radius: 6px; color: %3; }"
                                          "QPushButton:checked { background: white; color: %4; "
                                          "border-bottom: 2px solid %5; }")
                               .arg(padY)
                               .arg(padX)
                               .arg(ThemePalette::inkMuted().name(), ThemePalette::ink().name(),
                                    ThemePalette::accent().name()));
        // The tab is not one of the page's cards, so its click may rebuild them directly without
        // deleting the button that sent it.
        connect(tab, &QPushButton::clicked, this, [this, page] { setPage(page); });
        tabs->addWidget(tab);
        m_tabs.push_back(tab);
    }
    auto *row = new QHBoxLayout;
    row->addWidget(picker);
    row->addStretch(1);
    v->addLayout(row);
    m_pageSubtitle = label(QString(), systemFont(scaled(12)), ThemePalette::inkMuted());
    identify(m_pageSubtitle, QStringLiteral("windowsPageSubtitle"));
    // The Layouts page's subtitle is longer than the page is wide.
    m_pageSubtitle->setWordWrap(true);
    v->addWidget(m_pageSubtitle);
    return box;
}

void WindowsView::setPage(WindowsPage page)
{
    if (m_page == page) return;
    m_page = page;
    rebuildPage();
}

// Moves the gap by one step and stores it. From 32 a plus would give 33 and is refused, as is a
// minus from 0; a stored 48 can go down to 47 but not up to 49.
void WindowsView::stepGap(int delta)
{
    const int next = m_gapPoints + delta;
    // The stepper offers 0 … 32; a larger stored gap (up to 64) is shown as it is.
    if (next < 0 || (delta > 0 && next > kGapMax)) return;
    m_gapPoints = next;
    snap().updateGap(m_gapPoints);
    // The label and the buttons follow at once, without waiting for a queued refresh.
    refreshGap();
}

// Takes the target anew and shows it. Other refreshes reuse the stored one, so the name in the
// banner does not change while the user works on the page.
void WindowsView::refreshTarget()
{
    m_snapTarget = snap().currentTarget();
    refreshStatus();
}

void WindowsView::scheduleRefresh()
{
    // Coalesced, and never while a control of the page is still handling
    // its own click.
    if (m_refreshPending) return;
    m_refreshPending = true;
    // A delay of 0 runs this once control is back in the event loop, so three signals from one
    // click lead to one refresh. With the view as context, the call is dropped if the view is
    // destroyed first.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the work starts, so that a change arriving during the refresh queues
        // another one and is not lost.
        m_refreshPending = false;
        refresh();
    });
}

// Brings everything shown up to date, cards included. Since it deletes the cards, a signal that
// can start inside one must come through `scheduleRefresh()`.
void WindowsView::refresh()
{
    refreshStatus();
    refreshGap();
    refreshTooltips();
    rebuildPage();
}

void WindowsView::refreshStatus()
{
    // Exactly one of the two is visible, depending on whether there is a target.
    m_targetReady->setVisible(m_snapTarget.has_value());
    m_targetEmpty->setVisible(!m_snapTarget.has_value());
    m_targetName->setText(m_snapTarget ? m_snapTarget->displayName() : QString());
    const auto &error = snap().lastError();
    // Presence decides, not the text. Once the service holds no error the line is hidden and gives
    // its space back; the notice below works the same way.
    m_error->setVisible(error.has_value());
    m_error->setText(error.value_or(QString()));
    const auto &title = snap().lastActionTitle();
    m_notice->setVisible(title.has_value());
    m_notice->setText(title ? QStringLiteral("Applied ") + *title : QString());
}

void WindowsView::refreshGap()
{
    m_gapLabel->setText(QStringLiteral("Gap %1 px").arg(m_gapPoints));
    m_gapDown->setEnabled(m_gapPoints > 0);
    // A stored gap above the limit disables plus as well, while minus stays usable down to 0.
    m_gapUp->setEnabled(m_gapPoints < kGapMax);
}

void WindowsView::refreshTooltips()
{
    // Read again on each refresh, so a changed shortcut shows up after the next one. Without a
    // binding the tooltip just names the action.
    const auto binding = m_state.hotkeys().binding(HotkeyAction::snapOpenPalette);
    m_openPalette->setToolTip(binding ? QStringLiteral("Shortcut ") + formatHotkey(binding->keyEquivalent, binding->modifiers)
                                      : QStringLiteral("Open snap palette"));
    const auto peek = m_state.hotkeys().binding(HotkeyAction::openWindowPeek);
    m_openSwitcher->setToolTip(peek ? QStringLiteral("Shortcut ") + formatHotkey(peek->keyEquivalent, peek->modifiers)
                                    : QStringLiteral("Open Switcher"));
}

// Replaces the cards with those of `m_page` and sets the tabs and subtitle to match. The frame
// above the cards stays.
void WindowsView::rebuildPage()
{
    // Never called from a click inside the page's items (changes reach
    // it queued), so they can go at once.
    for (QWidget *w : m_pageItems) delete w;
    m_pageItems.clear();
    for (size_t i = 0; i < m_tabs.size(); ++i) m_tabs[i]->setChecked(kAllWindowsPages[i] == m_page);
    m_pageSubtitle->setText(subtitle(m_page));

    // The widgets are made without a parent here; inserting them into the stack below gives them
    // one, and with it an owner.
    std::vector<QWidget *> items;
    if (m_page == WindowsPage::arrange) {
        for (const auto &group : arrangeGroups()) items.push_back(new WindowsActionCard(m_state, group, m_theme));
        items.push_back(new WindowsDragSnapSection(m_state, m_theme));
        auto *edgeHelp = WindowsPageSection::note(QStringLiteral("Drag to corners for quarters, sides for halves, top to maximize. Bottom edge "
                                             "uses thirds (two-thirds in the inner bands; sixth combinations on ultrawide). "
                                             "Portrait screens put thirds on the sides. Needs a window manager that lets other "
                                             "programs move windows (EWMH), in an X11 session."),
                              m_theme, QStringLiteral("windowsHelp"));
        items.push_back(edgeHelp);
        items.push_back(new WindowsIgnoredAppsSection(m_state, m_theme));
    } else if (m_page == WindowsPage::switcher) {
        items.push_back(new WindowsSwitcherSection(m_state, m_theme));
    } else {
        items.push_back(new WindowsDisplayLayoutSection(m_state, m_theme));
        items.push_back(new WindowsActionCard(m_state, layoutGroup(), m_theme));
    }
    // Each card is a direct item of the page's stack, before its closing stretch.
    const int at = m_stack->count() - 1;
    for (size_t i = 0; i < items.size(); ++i) m_stack->insertWidget(at + static_cast<int>(i), items[i]);
    m_pageItems = items;
}

// Opens or closes the help sheet. Asking for the state it is already in does nothing, so a
// repeated request does not open a second sheet.
void WindowsView::setShowHelp(bool show)
{
    if (show == showHelp()) return;
    if (!show) {
        m_helpSheet->close();
        return;
    }
    auto *sheet = new SectionHelpSheet(QStringLiteral("How Windows works"), helpTopics(),
                                       QStringLiteral("windowsHelpSheet"), QStringLiteral("windowsHelpDone"), this,
                                       settingsColors());
    // The sheet deletes itself however it is closed, whether by the user or by the `close()`
    // above.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    m_helpSheet = sheet;
    // Returns at once. The sheet blocks only the window it belongs to, and the rest of the program
    // keeps running.
    sheet->open();
}

// The texts are fixed and are not read from the settings. Default shortcuts, snap zones and the
// once-a-minute saving are spelled out here, so a change to any of them has to be repeated in
// these words.
std::vector<SectionHelpTopic> WindowsView::helpTopics()
{
    return {
        {QStringLiteral("Start here — pick a window first"),
         QStringLiteral("Everything on this page moves the window you were using just before you switched to Vellumark. "
                        "Click a window in any app, come back, and the top of the page names it. Nothing here ever "
                        "moves the Vellumark window itself.")},
        {QStringLiteral("Three ways to use it"),
         QStringLiteral("Click a button on this page; or press the shortcut shown next to that button while you are "
                        "still in the app you want to move; or use the Vellumark icon in the system tray — Snap Window "
                        "lists every size with its shortcut. The shortcuts and the system tray work from anywhere, so "
                        "most of the time you never need to open this window at all.")},
        {QStringLiteral("What the sizes mean"),
         QStringLiteral("Halves and quarters split the screen in two or four. Thirds fit three windows side by side. "
                        "Narrow columns (fourths and sixths) are for wide and ultrawide monitors. Every button says what "
                        "it does underneath its name.")},
        {QStringLiteral("Press the same shortcut again"),
         QStringLiteral("The cycle shortcuts step a window through several sizes. Press once for a half, again for a "
                        "third, again for two thirds — one shortcut instead of three.")},
        {QStringLiteral("Put my windows back"),
         QStringLiteral("Unplug a monitor and your windows all pile onto the screen that is left. Turn on “Put windows "
                        "back when my monitors change” and Vellumark remembers where everything was on each set of "
                        "monitors, then restores it when you plug in again. While it is on, the position and title of "
                        "every open window are written to Vellumark’s settings once a minute.")},
        {QStringLiteral("Switcher"),
         QStringLiteral("A shortcut (Alt+Tab by default) shows every open window as a preview so you can jump straight "
                        "to one. Each app’s windows stay grouped together so fast switching does not land on the wrong "
                        "one.")},
        {QStringLiteral("Drag to snap"),
         QStringLiteral("Drag a window to a screen edge or corner and it snaps there. Sides give halves, corners give "
                        "quarters, the bottom edge gives thirds. You can turn this off below.")},
        {QStringLiteral("If nothing happens"),
         QStringLiteral("Moving another app’s windows needs a window manager that lets other programs move windows, as "
                        "most desktops do. Check the top of this page: if it says no window is chosen, click a window "
                        "in another app first. You can also snap straight from the Vellumark system tray icon without "
                        "leaving the app you are in.")},
    };
}
