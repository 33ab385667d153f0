/*
 * Shows whether the desktop offers what capture and window tools need, and reads those answers
 * again once a second while the tab is visible. A read runs through runOffGuiThread with a probe
 * from AppState, and its result goes back into AppState through setPermissions. The tab then
 * redraws from AppState::changed, not from the read itself, so a change published elsewhere
 * reaches it the same way. m_probing lets one read run at a time, and m_requestPending remembers a
 * screen-capture request that arrived during one. The notice label stands outside the part that is
 * rebuilt.
 */
#include "app/pages/settings/PermissionsTab.h"

#include "app/coordinator/AppState.h"
#include "platform/OffGuiThread.h"
#include "app/look/PageStyle.h"
#include "app/pages/settings/SettingsForm.h"
#include "capture/ScreenCaptureGate.h"
#include "grantwell/PermissionGuidanceList.h"

#include <algorithm>
#include <utility>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

using namespace pagestyle;

namespace {

// One line of the Status section. The pointers refer to string literals, which live as long as the
// program, so the table can be constexpr.
struct StatusRow {
    PermissionKind kind;
    const char *name;
    const char *note;
};

// Rows appear in this order. The texts hold non-ASCII dashes, so they have to be read with
// QString::fromUtf8, as rebuild() does. The kind also supplies the row's identifier, so two rows
// of one kind would share it.
constexpr StatusRow kStatusRows[] = {
    {PermissionKind::screenRecording, "Screen capture (X11 session)",
     "Required for screenshots and screen recording: Vellumark reads the screen through X11."},
    {PermissionKind::accessibility, "Window manager (EWMH)",
     "Required for window snapping and keystroke/click overlays: a window manager that supports EWMH."},
    {PermissionKind::microphone, "Microphone", "Optional — voice in recordings."},
    {PermissionKind::camera, "Camera", "Optional — webcam picture-in-picture."},
};

}  // namespace

// Sets up the parts that stay for the tab's lifetime: the notice, the stretch and the timer. The
// column has to hold the notice first and the stretch last before rebuild() runs, because
// rebuild() inserts the body at index 1, between them. The timer is only configured here;
// showEvent() starts it.
PermissionsTab::PermissionsTab(AppState &state, QWidget *parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("settingsPermissions"));
    m_content = settingsform::scrollingColumn(this);
    m_paneNotice = settingsform::note(QString(), ThemePalette::danger());
    m_paneNotice->setObjectName(QStringLiteral("settingsPermissionsNotice"));
    m_paneNotice->hide();
    m_content->addWidget(m_paneNotice);
    m_content->addStretch(1);

    m_timer = new QTimer(this);
    m_timer->setInterval(kRefreshIntervalMs);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, [this] { refreshPermissionStatuses(); });

    // AppState::changed isn't specific to permissions, so the comparison with m_shown skips a
    // rebuild when the permissions on display are still current. Without it an unrelated change
    // would replace the buttons under the user's pointer.
    connect(&m_state, &AppState::changed, this, [this] {
        if (m_shown != m_state.permissions()) rebuild();
    });
    rebuild();
}

// Reads at once, because the timer's first tick comes a full interval (1000 ms) after it starts
// and the tab would show old answers until then.
void PermissionsTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refreshPermissionStatuses();
    m_timer->start();
}

// Stops further ticks but doesn't cancel a read already under way; that one still publishes its
// result.
void PermissionsTab::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer->stop();
}

bool PermissionsTab::isRefreshing() const { return m_timer->isActive(); }

// Turns five statuses into a yes or no: unknown, denied, restricted and unavailable all count as
// not granted.
bool PermissionsTab::granted(PermissionKind kind) const
{
    return m_state.permissions().status(kind) == PermissionStatus::granted;
}

// Starts one read unless another is running. Ticks that arrive during a read are dropped, while
// requests are merged: three ticks and two requests in that time lead to exactly one more read,
// with the request in front of it.
void PermissionsTab::refreshPermissionStatuses(bool requestScreenCapture)
{
    // A probe still waiting for the sound server makes the next tick wait
    // too; a request made meanwhile runs when it is back.
    if (m_probing) {
        m_requestPending = m_requestPending || requestScreenCapture;
        return;
    }
    const std::shared_ptr<PermissionProbe> probe = m_state.permissionProbe();
    // This has to return before m_probing is set. Only the completion callback clears the flag, so
    // setting it without starting a read would block later ones.
    if (!probe) return;
    m_probing = true;
    ++m_refreshes;
    // Stays null for an ordinary tick, so the periodic read never asks the desktop for screen
    // access.
    std::shared_ptr<ScreenCaptureAccessProviding> access = requestScreenCapture ? m_state.screenCaptureAccess() : nullptr;
    runOffGuiThread(
        this,
        [probe, access] {
            if (access && !access->preflight()) access->request();
            return PermissionsService::refresh(*probe);
        },
        [this](const PermissionsService &read) {
            // The flag is cleared first, since otherwise the follow-up call below would only queue
            // itself again. std::exchange empties the pending mark before that call, so a request
            // deferred again inside it isn't wiped out afterwards.
            m_probing = false;
            m_state.setPermissions(read);
            if (std::exchange(m_requestPending, false)) refreshPermissionStatuses(true);
        });
}

// Gives the word for the Status row from the last published permissions; it starts no read. A
// denied camera reads "can't be opened" and an unavailable one "no camera found", while the other
// kinds say "not found" for both.
QString PermissionsTab::permissionStatusWord(PermissionKind kind) const
{
    // Nothing on this desktop grants these: the session, the window manager
    // and a sound source are found or not, and a camera opens or not.
    const bool camera = kind == PermissionKind::camera;
    switch (m_state.permissions().status(kind)) {
    case PermissionStatus::granted: return QStringLiteral("found");
    case PermissionStatus::unknown: return QStringLiteral("not determined");
    case PermissionStatus::denied:
    case PermissionStatus::restricted: return camera ? QStringLiteral("can't be opened") : QStringLiteral("not found");
    case PermissionStatus::unavailable: return camera ? QStringLiteral("no camera found") : QStringLiteral("not found");
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn when a new status isn't handled.
    return QStringLiteral("not found");
}

// Builds the two required items with their state at the time of the call; a later change needs a
// new list. Microphone and camera are left out, so they can't hold back the "look good" text in
// rebuild().
QList<PermissionGuidanceItem> PermissionsTab::requiredPermissionItems()
{
    // The list is returned by value and its callbacks may outlive the tab, so they hold a
    // QPointer, which turns null when the tab is destroyed and makes a late press do nothing.
    QPointer<PermissionsTab> self(this);
    return {
        {QStringLiteral("screenRecording"), QStringLiteral("The screen can't be read"),
         QStringLiteral("Screenshots, screen recording, and Switcher previews read the screen through X11."),
         granted(PermissionKind::screenRecording), QStringLiteral("Check again"),
         [self] { if (self) self->fixScreenRecording(); }},
        {QStringLiteral("accessibility"), QStringLiteral("No window manager that supports EWMH"),
         QStringLiteral("Required for the Switcher, window snapping, and keystroke/click overlays while recording."),
         granted(PermissionKind::accessibility), QStringLiteral("Check again"),
         [self] { if (self) self->fixAccessibility(); }},
    };
}

// Takes no argument on purpose: a button's clicked(bool) signal connected straight to
// refreshPermissionStatuses(bool) would pass its checked state, false for a plain button, and so
// skip the request.
void PermissionsTab::requestScreenRecording()
{
    refreshPermissionStatuses(true);
}

// Linux has no settings page that grants these: what is checked is the
// session and the window manager, so the buttons check again and say, once,
// what would make the check pass.
void PermissionsTab::fixScreenRecording()
{
    showNotice(kNoX11Notice);
    refreshPermissionStatuses(true);
}

// Reads again without the screen-capture request, which has no bearing on the window manager.
void PermissionsTab::fixAccessibility()
{
    showNotice(kNoWindowManagerNotice);
    refreshPermissionStatuses();
}

// Replaces the previous notice, so only the latest press is explained. The label isn't part of
// m_body, so a rebuild caused by the following read leaves the text standing.
void PermissionsTab::showNotice(const QString &text)
{
    m_paneNotice->setText(text);
    m_paneNotice->show();
}

// Throws away the body and builds a new one from the current permissions. m_shown is recorded
// first, as the state that the changed handler compares against.
void PermissionsTab::rebuild()
{
    m_shown = m_state.permissions();
    if (m_body) {
        // Deletion waits for the event loop, because the call may come from a signal of a widget
        // inside the old body. Until then hiding keeps the old body from taking up room beside the
        // new one.
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = new QWidget;
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *attention = settingsform::section(QStringLiteral("Needs your attention"));
    auto *rows = settingsform::rows(attention);
    rows->addWidget(settingsform::note(
        QStringLiteral("If capture or window tools feel broken, the desktop is probably missing something they need. "
                       "Fix it here — each item below says what to do."),
        ThemePalette::inkMuted()));
    const QList<PermissionGuidanceItem> items = requiredPermissionItems();
    rows->addWidget(new PermissionGuidanceList(items, ThemePalette::accent()));
    if (std::all_of(items.begin(), items.end(), [](const auto &i) { return i.isGranted; })) {
        auto *ok = settingsform::note(
            QStringLiteral("Required permissions look good. Mic and camera stay optional until you record with audio or "
                           "webcam — Status below shows whether they are available."),
            ThemePalette::inkMuted());
        identify(ok, QStringLiteral("settingsPermissionsOK"));
        rows->addWidget(ok);
    }
    column->addWidget(attention);

    auto *status = settingsform::section(QStringLiteral("Status"));
    auto *statusRows = settingsform::rows(status);
    for (const StatusRow &s : kStatusRows) {
        auto *row = new QWidget;
        identify(row, QStringLiteral("permission-") + rawValue(s.kind));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        // The names and notes wrap, so the status word keeps its room at
        // any width the window has.
        texts->addWidget(settingsform::note(QString::fromUtf8(s.name), ThemePalette::ink(), 13));
        texts->addWidget(settingsform::note(QString::fromUtf8(s.note), ThemePalette::inkMuted()));
        // The stretch of 1 gives spare width to the texts, while the status word, with stretch 0
        // and a Minimum policy, isn't squeezed below its size hint.
        h->addLayout(texts, 1);
        auto *word = label(permissionStatusWord(s.kind), systemFont(11, QFont::Normal, true), ThemePalette::inkMuted());
        word->setObjectName(QStringLiteral("permissionStatusWord"));
        word->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
        h->addWidget(word, 0, Qt::AlignTop);
        statusRows->addWidget(row);
    }
    column->addWidget(status);

    auto *accessibility = settingsform::section(QStringLiteral("Window manager"));
    auto *accessibilityRows = settingsform::rows(accessibility);
    const bool trusted = granted(PermissionKind::accessibility);
    auto *accessibilityText = settingsform::note(
        trusted ? QStringLiteral("A window manager that supports EWMH is running: window tools can move windows.")
                : QStringLiteral("No window manager that supports EWMH is running. Window tools need one; start one "
                                 "(most desktops run one already) and this updates by itself."),
        trusted ? ThemePalette::inkMuted() : ThemePalette::danger());
    identify(accessibilityText, QStringLiteral("settingsAccessibilityGranted"));
    accessibilityRows->addWidget(accessibilityText);
    column->addWidget(accessibility);

    auto *screen = settingsform::section(QStringLiteral("Screen capture"));
    auto *screenRows = settingsform::rows(screen);
    const bool canRead = granted(PermissionKind::screenRecording);
    auto *screenText = settingsform::note(
        canRead ? QStringLiteral("This is an X11 session: Vellumark can read the screen.")
                : QStringLiteral("This session gives Vellumark no X11 access, and it reads the screen through X11. "
                                 "Sign in to an X11 session, then quit and reopen."),
        canRead ? ThemePalette::inkMuted() : ThemePalette::danger());
    identify(screenText, QStringLiteral("settingsScreenCaptureGranted"));
    screenRows->addWidget(screenText);
    auto *request = new QPushButton(QStringLiteral("Request / Refresh"));
    request->setObjectName(QStringLiteral("settingsRequestScreenCapture"));
    connect(request, &QPushButton::clicked, this, &PermissionsTab::requestScreenRecording);
    screenRows->addWidget(request, 0, Qt::AlignLeft);
    column->addWidget(screen);

    // Index 1 is just after the notice, even when that is hidden. An old body still waiting for
    // deletion moves to index 2, and the stretch stays last.
    m_content->insertWidget(1, m_body);
}
