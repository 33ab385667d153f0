/*
 * Builds the card that saves window positions for a set of monitors and puts them back, with the
 * saved layouts looked up by the id of the current DisplaySetup. The constructor does that lookup
 * once, to choose the status text and to decide whether the restore button is enabled. The two
 * button handlers ask for the monitors again when they are clicked. Saving goes through the
 * display layout coordinator and restoring through the snap service, and both report back as a
 * notice on the AppState.
 */
#include "app/pages/WindowsDisplayLayoutSection.h"

#include "app/coordinator/AppState.h"
#include "app/coordinator/DisplayLayoutCoordinating.h"
#include "app/look/PageStyle.h"
#include "windows/DisplaySetup.h"
#include "windows/WindowSnapService.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace pagestyle;

WindowsDisplayLayoutSection::WindowsDisplayLayoutSection(AppState &state, const ThemeSettings &theme, QWidget *parent)
    : WindowsPageSection(state, theme, 12, false, 10, parent)
{
    const DisplaySetup setup = DisplaySetup::current();
    // Stays false when no display is found, when this set of monitors has no entry, and when its
    // entry is an empty list. An entry alone does not count as a saved arrangement.
    bool remembered = false;
    if (!setup.displays.empty()) {
        const auto &layouts = snap().preferences().displayLayoutMemory.layouts;
        const auto it = layouts.find(setup.id());
        remembered = it != layouts.end() && !it->second.empty();
    }

    identify(this, QStringLiteral("windowsDisplayLayoutSection"));
    QVBoxLayout *v = column();
    v->addWidget(sectionTitle(QStringLiteral("Put my windows back")));
    v->addWidget(note(QStringLiteral("Unplug a monitor and all your windows pile onto the one screen you have left — and "
                                     "stay there when you plug back in. Vellumark can remember where everything was on "
                                     "each set of monitors, and put it all back for you.")));
    v->addWidget(toggle(QStringLiteral("Put windows back when my monitors change"),
                        QStringLiteral("Put windows back when my monitors change"),
                        QStringLiteral("windowsRestoreOnDisplayChange"),
                        snap().preferences().restoreLayoutOnDisplayChange, [this](bool on) {
                            // The preference is written first and the save is asked for second.
                            // The coordinator is a pointer that may be null, in which case only
                            // the save is skipped.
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
    connect(remember, &QPushButton::clicked, this, &WindowsDisplayLayoutSection::rememberArrangement);
    auto *restore = new QPushButton(QStringLiteral("Put them back now"));
    identify(restore, QStringLiteral("windowsRestoreLayoutNow"));
    // The same flag picks the status text at the end, so the button and the text agree.
    restore->setEnabled(remembered);
    connect(restore, &QPushButton::clicked, this, &WindowsDisplayLayoutSection::putWindowsBackNow);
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
}

void WindowsDisplayLayoutSection::rememberArrangement()
{
    if (m_state.displayLayouts()) m_state.displayLayouts()->rememberNow();
    // The monitors are read afresh, so the notice names those connected at the click rather than
    // those the card was built with.
    m_state.setLastCaptureNotice(QStringLiteral("Saved where your windows are on ") + DisplaySetup::current().summary() +
                                 QStringLiteral("."));
}

void WindowsDisplayLayoutSection::putWindowsBackNow()
{
    // The button was enabled for the monitors present when the card was built, and these may have
    // changed since. The lookup is therefore done again, and it can end with no entries even
    // though the button could be clicked.
    const DisplaySetup setup = DisplaySetup::current();
    std::vector<WindowLayoutEntry> entries;
    if (!setup.displays.empty()) {
        const auto &layouts = snap().preferences().displayLayoutMemory.layouts;
        // The entries are copied, so the list handed to the service stands apart from the
        // preferences.
        if (auto it = layouts.find(setup.id()); it != layouts.end()) entries = it->second;
    }
    // The windows move on the snap service's worker; the notice comes when
    // they are where they belong, or could not be put there, even when the
    // page has been closed by then.
    QPointer<AppState> state(&m_state);
    // Worked out before the call because the callback does not carry the entries. It lets the
    // callback tell the two reasons for moving no window apart.
    const bool saved = !entries.empty();
    // The callback captures a guarded pointer and plain values but not this card, so it can still
    // run after the card is deleted. An empty list is passed on as well, and the "nothing saved"
    // notice then comes through the same callback.
    snap().applyLayout(entries, [state, saved, summary = setup.summary()](int moved) {
        // The QPointer turns null when the AppState is destroyed; a late answer is then dropped.
        if (!state) return;
        if (moved >= 1) {
            // One moved window reads "Put 1 window back.", three read "Put 3 windows back."
            state->setLastCaptureNotice(QStringLiteral("Put %1 window%2 back.").arg(moved).arg(moved == 1 ? "" : "s"));
        } else if (!saved) {
            state->setLastCaptureNotice(QStringLiteral("Nothing saved for ") + summary + QStringLiteral(" yet."));
        } else {
            // A layout exists; the windows it names could not be moved.
            state->setLastCaptureNotice(QStringLiteral("No window could be put back for ") + summary + QStringLiteral("."));
        }
    });
}
