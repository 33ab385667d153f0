// The settings sections of the Windows page and its help topics.
#include "app/coordinator/AppState.h"
#include "app/coordinator/DisplayLayoutCoordinating.h"
#include "app/look/ThemePalette.h"
#include "app/look/PageStyle.h"
#include "app/pages/WindowsView.h"
#include "windows/WindowSnapService.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace pagestyle;

namespace {
// Each section fetches this frame's layout and casts it to QVBoxLayout, so the layout installed
// here has to keep that type. The frame starts without a parent and gets its owner when the caller
// places it in a page.
QFrame *card(int radius, bool stroked, int spacing)
{
    auto *c = new QFrame;
    // The style rule matches on this property instead of on every QFrame. QLabel is itself a
    // QFrame, so a plain QFrame rule would also paint the background and border around the labels
    // inside the card.
    c->setProperty("card", true);
    // For card(10, true, 10) the rule gets a 10px radius and the thin line; with stroked false the
    // border is "none". All three values go in through one arg call, so inserted text is not
    // searched again for place markers.
    c->setStyleSheet(QStringLiteral("QFrame[card=\"true\"] { background: %1; border-radius: %2px; border: %3; }")
                         .arg(ThemePalette::surface().name(), QString::number(radius),
                              stroked ? QStringLiteral("1px solid rgba(26, 35, 48, 31)") : QStringLiteral("none")));
    // Passing the frame to the constructor installs the layout on it, which is what makes
    // c->layout() usable in the sections.
    auto *v = new QVBoxLayout(c);
    v->setContentsMargins(14, 14, 14, 14);
    v->setSpacing(spacing);
    return c;
}
}  // namespace

// The size follows the theme's text scale: at a scale of 1.2, 15 points become 18. The label is
// built once with that size, so a different scale shows only in a newly built title.
QLabel *WindowsView::sectionTitle(const QString &text)
{
    return label(text, systemFont(scaled(15), QFont::DemiBold), ThemePalette::inkMuted());
}

// An empty id leaves the label unidentified, as for the explanatory notes in displayLayoutSection
// that pass only their text. Wrapping lets these long sentences fold to the card's width instead
// of forcing it wider.
QLabel *WindowsView::note(const QString &text, const QString &id)
{
    auto *l = label(text, systemFont(scaled(12)), ThemePalette::inkMuted());
    l->setWordWrap(true);
    if (!id.isEmpty()) identify(l, id);
    return l;
}

// The id becomes both the object name and the accessible name, while accessibleLabel goes into the
// description. The visible text may be longer than that description, as with the screen-aware
// edges box. Changing an id therefore changes what assistive tools read as the name.
QWidget *WindowsView::toggle(const QString &text, const QString &accessibleLabel, const QString &id, bool value,
                             std::function<void(bool)> write)
{
    auto *box = new QCheckBox(text);
    box->setObjectName(id);
    box->setAccessibleName(id);
    box->setAccessibleDescription(accessibleLabel);
    // The initial value is set before the signal is connected. The other way round, building a
    // page with a ticked box would emit toggled and write the preference back without a click.
    box->setChecked(value);
    // The lambda owns the moved-in write function, so it lives as long as the connection, which
    // ends when either the box or this view is destroyed.
    connect(box, &QCheckBox::toggled, this, [write = std::move(write)](bool on) { write(on); });
    return box;
}

// Reads the whole record, lets change edit it, and stores the whole record again. If a build-time
// copy were used, turning off edge dragging and then the preview would bring edge dragging back
// on, because the second write would carry the old value.
void WindowsView::writePreference(const std::function<void(WindowSnapPreferences &)> &change)
{
    // The service's current record, not the one the page was built with.
    WindowSnapPreferences prefs = snap().preferences();
    // Only the local copy is edited here; nothing reaches the service until setPreferences
    // receives the finished record.
    change(prefs);
    snap().setPreferences(prefs);
}

// The record read here only sets the initial ticks. The handlers capture this and the new value,
// never prefs, and go through writePreference, so each click changes one field of whatever the
// service holds at that moment.
QWidget *WindowsView::dragSnapSection()
{
    const WindowSnapPreferences &prefs = snap().preferences();
    auto *c = card(10, true, 10);
    identify(c, QStringLiteral("windowsDragSnapSection"));
    // The cast is unchecked and relies on card() having installed a QVBoxLayout.
    auto *v = static_cast<QVBoxLayout *>(c->layout());
    v->addWidget(sectionTitle(QStringLiteral("Drag to snap")));
    v->addWidget(toggle(QStringLiteral("Drag windows to screen edges"), QStringLiteral("Drag windows to screen edges"),
                        QStringLiteral("windowsDragToEdge"), prefs.dragToEdgeEnabled,
                        [this](bool on) { writePreference([on](auto &p) { p.dragToEdgeEnabled = on; }); }));
    v->addWidget(toggle(QStringLiteral("Show destination preview while dragging"),
                        QStringLiteral("Show destination preview while dragging"), QStringLiteral("windowsSnapPreview"),
                        prefs.snapPreviewEnabled,
                        [this](bool on) { writePreference([on](auto &p) { p.snapPreviewEnabled = on; }); }));
    v->addWidget(toggle(QStringLiteral("Screen-aware edges (thirds, portrait, ultrawide sixths)"),
                        QStringLiteral("Screen-aware edges"), QStringLiteral("windowsScreenAwareEdges"),
                        prefs.screenAwareEdgesEnabled,
                        [this](bool on) { writePreference([on](auto &p) { p.screenAwareEdgesEnabled = on; }); }));
    v->addWidget(toggle(QStringLiteral("Ctrl+Alt + pointer near an edge snaps"),
                        QStringLiteral("Control-Alt pointer edge snap"), QStringLiteral("windowsCursorGesture"),
                        prefs.cursorGestureEnabled,
                        [this](bool on) { writePreference([on](auto &p) { p.cursorGestureEnabled = on; }); }));
    v->addWidget(note(QStringLiteral("Corners snap to quarters. Landscape sides are halves; the top edge maximizes. The "
                                     "bottom edge is divided into thirds and two-thirds, or sixth combinations on "
                                     "ultrawide screens. Portrait screens put thirds on the long sides and halves on "
                                     "the bottom."),
                      QStringLiteral("windowsSnapEdgeHelp")));
    return c;
}

// The list and the button text are fixed when the section is built, so they show a later change of
// target or of the ignored apps only after the section is built again.
QWidget *WindowsView::ignoredAppsSection()
{
    auto *c = card(10, false, 8);
    auto *v = static_cast<QVBoxLayout *>(c->layout());
    v->addWidget(sectionTitle(QStringLiteral("Ignored apps")));
    const QStringList &ignored = snap().preferences().ignoredBundleIDs;
    v->addWidget(note(ignored.isEmpty() ? QStringLiteral("None — snaps apply to any focused app.")
                                        : ignored.join(QStringLiteral(", ")),
                      QStringLiteral("windowsIgnoredApps")));

    // This general wording stays when the service reports no target application, or one without a
    // bundle ID, since the list is keyed by that ID.
    QString ignoreLabel = QStringLiteral("Ignore Active Window’s App");
    if (const auto app = snap().targetApplication(); app && app->bundleID) {
        // The display name is preferred and the bundle ID stands in when there is none. An app
        // with ID "org.example.editor" and no name gives "Ignore org.example.editor", or "Stop
        // Ignoring org.example.editor" if the list already contains it.
        const QString name = app->localizedName.value_or(*app->bundleID);
        ignoreLabel = (ignored.contains(*app->bundleID) ? QStringLiteral("Stop Ignoring ") : QStringLiteral("Ignore ")) + name;
    }
    auto *row = new QHBoxLayout;
    auto *ignore = new QPushButton(ignoreLabel);
    identify(ignore, QStringLiteral("windowsIgnoreActiveApp"));
    // No app is passed along: the service picks the target at the click, not the one named on the
    // button when it was built.
    connect(ignore, &QPushButton::clicked, this, [this] { snap().toggleIgnoredTargetApp(); });
    auto *pin = new QPushButton(QStringLiteral("Pin Active Window’s Frame"));
    identify(pin, QStringLiteral("windowsPinActiveFrame"));
    connect(pin, &QPushButton::clicked, this, [this] { snap().pinFocusedWindow(); });
    auto *clear = new QPushButton(QStringLiteral("Clear Pin"));
    identify(clear, QStringLiteral("windowsClearPin"));
    // Clearing goes through writePreference so that the other settings are kept. Resetting a pin
    // that is already empty changes nothing.
    connect(clear, &QPushButton::clicked, this, [this] { writePreference([](auto &p) { p.pinFrame.reset(); }); });
    row->addWidget(ignore);
    row->addWidget(pin);
    row->addWidget(clear);
    row->addStretch(1);
    v->addLayout(row);
    return c;
}

// The caller supplies both the display setup and whether a layout is stored for it; the card does
// no lookup of its own. The two must describe the same setup, because the status note joins them
// in one sentence.
QWidget *WindowsView::displayLayoutSection(const DisplaySetup &setup, bool remembered)
{
    auto *c = card(12, false, 10);
    identify(c, QStringLiteral("windowsDisplayLayoutSection"));
    auto *v = static_cast<QVBoxLayout *>(c->layout());
    v->addWidget(sectionTitle(QStringLiteral("Put my windows back")));
    v->addWidget(note(QStringLiteral("Unplug a monitor and all your windows pile onto the one screen you have left — and "
                                     "stay there when you plug back in. Vellumark can remember where everything was on "
                                     "each set of monitors, and put it all back for you.")));
    v->addWidget(toggle(QStringLiteral("Put windows back when my monitors change"),
                        QStringLiteral("Put windows back when my monitors change"),
                        QStringLiteral("windowsRestoreOnDisplayChange"),
                        snap().preferences().restoreLayoutOnDisplayChange, [this](bool on) {
                            // The preference is stored first and the arrangement recorded after
                            // it. Switching off stops after the write: it records nothing and
                            // removes no saved layout here.
                            writePreference([on](auto &p) { p.restoreLayoutOnDisplayChange = on; });
                            // Switched on, the arrangement in use is saved at once.
                            if (on && m_state.displayLayouts()) m_state.displayLayouts()->rememberNow();
                        }));
    // Recording stores window titles: the note says so.
    v->addWidget(note(QStringLiteral("Off by default — it moves windows you did not ask to move. Turn it on and "
                                     "Vellumark saves your current arrangement straight away. While it is on, Vellumark "
                                     "writes the position and title of every open window to its settings once a minute.")));
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto *remember = new QPushButton(QStringLiteral("Remember this arrangement"));
    identify(remember, QStringLiteral("windowsRememberLayout"));
    connect(remember, &QPushButton::clicked, this, &WindowsView::rememberArrangement);
    auto *restore = new QPushButton(QStringLiteral("Put them back now"));
    identify(restore, QStringLiteral("windowsRestoreLayoutNow"));
    // With nothing saved for this setup there is nothing to restore, so the button starts
    // disabled, in step with the "Nothing saved" text below.
    restore->setEnabled(remembered);
    connect(restore, &QPushButton::clicked, this, &WindowsView::putWindowsBackNow);
    row->addWidget(remember);
    row->addWidget(restore);
    row->addStretch(1);
    v->addLayout(row);
    const QString summary = setup.summary();
    v->addWidget(note(remembered ? QStringLiteral("Saved for ") + summary +
                                       QStringLiteral(" — this is the arrangement you are using now.")
                                 : QStringLiteral("Nothing saved for ") + summary +
                                       QStringLiteral(" yet. Arrange your windows, then click “Remember this arrangement”."),
                      QStringLiteral("windowsDisplayLayoutStatus")));
    return c;
}

void WindowsView::rememberArrangement()
{
    if (m_state.displayLayouts()) m_state.displayLayouts()->rememberNow();
    // The setup is read again at the click, so the notice names the monitors connected now, which
    // may differ from those the card was built with.
    m_state.setLastCaptureNotice(QStringLiteral("Saved where your windows are on ") + DisplaySetup::current().summary() +
                                 QStringLiteral("."));
}

// Looks up the layout stored for the monitors connected now, hands it to the snap service and
// reports the outcome through the notice. It returns before the result is known.
void WindowsView::putWindowsBackNow()
{
    const DisplaySetup setup = DisplaySetup::current();
    std::vector<WindowLayoutEntry> entries;
    // With no displays the lookup is skipped and entries stays empty, which leads to the same path
    // as a setup without a stored layout.
    if (!setup.displays.empty()) {
        const auto &layouts = snap().preferences().displayLayoutMemory.layouts;
        // The entries are copied out, so the request does not depend on the preference map staying
        // unchanged. Using find avoids adding an empty layout for an unknown setup.
        if (auto it = layouts.find(setup.id()); it != layouts.end()) entries = it->second;
    }
    // The windows move on the snap service's worker; the notice comes when
    // they are where they belong, or could not be put there, even when the
    // page has been closed by then.
    QPointer<AppState> state(&m_state);
    // Kept apart from the count, because a result of 0 alone cannot tell a missing layout from one
    // whose windows could not be moved.
    const bool saved = !entries.empty();
    // The call is made even with empty entries, so both cases are reported by one callback. That
    // callback outlives this function, hence saved and the summary are captured by value.
    snap().applyLayout(entries, [state, saved, summary = setup.summary()](int moved) {
        if (!state) return;
        if (moved >= 1) {
            // A count of 1 gives "Put 1 window back." and 3 gives "Put 3 windows back."
            state->setLastCaptureNotice(QStringLiteral("Put %1 window%2 back.").arg(moved).arg(moved == 1 ? "" : "s"));
        } else if (!saved) {
            state->setLastCaptureNotice(QStringLiteral("Nothing saved for ") + summary + QStringLiteral(" yet."));
        } else {
            // A layout exists; the windows it names could not be moved.
            state->setLastCaptureNotice(QStringLiteral("No window could be put back for ") + summary + QStringLiteral("."));
        }
    });
}

// The topics are fixed text and read no settings. Several repeat facts from the cards, such as the
// once-a-minute recording in displayLayoutSection and the edge zones in dragSnapSection, so
// wording has to change in both places.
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
