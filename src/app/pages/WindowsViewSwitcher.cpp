// The Windows page's switcher section: the switcher's settings, each
// written back through the coordinator the moment it changes.
#include "app/coordinator/AppState.h"
#include "app/look/PageStyle.h"
#include "app/pages/WindowsView.h"
#include "app/look/ThemePalette.h"
#include "hotkeys/HotkeyKeyNames.h"
#include "switcher/WindowPeekPreferences.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace pagestyle;

namespace {

// Upper end of the compact-list threshold. The stepper uses it both to clamp the value and to
// decide when the plus button is disabled, so the two cannot drift apart.
constexpr int kCompactMax = 40;

// Zero means the compact list is off, and a negative value reads the same way. So 0 gives "Compact
// list: never" and 12 gives "Compact list at 12+ windows".
QString compactLabel(int threshold)
{
    return threshold <= 0 ? QStringLiteral("Compact list: never")
                          : QStringLiteral("Compact list at %1+ windows").arg(threshold);
}

// There is no default case, so a compiler with switch warnings on can point out a style added
// without a title.
QString styleTitle(WindowPeekStyle style)
{
    switch (style) {
    case WindowPeekStyle::thumbnails: return QStringLiteral("Thumbnails");
    case WindowPeekStyle::appIcons: return QStringLiteral("App Icons");
    case WindowPeekStyle::titles: return QStringLiteral("Titles");
    }
    // Reached only for a value outside the three cases; it would show as a blank entry in the
    // Style box.
    return {};
}

// Anything other than keepOpen reads as "Release to select", so a further activation mode needs
// its own branch here or two entries would look alike.
QString activationTitle(WindowPeekActivation activation)
{
    return activation == WindowPeekActivation::keepOpen ? QStringLiteral("Keep open")
                                                        : QStringLiteral("Release to select");
}

}  // namespace

// Counterpart of writePreference for the switcher's record, which is held by the application state
// and not by the snap service. Handlers pass a change to a single field, so settings altered
// elsewhere since the page was built survive.
void WindowsView::writeSwitcherPreference(const std::function<void(WindowPeekPreferences &)> &change)
{
    // The coordinator's current record, with only this one field changed.
    WindowPeekPreferences prefs = m_state.windowPeekPreferences();
    change(prefs);
    m_state.updateWindowPeekPreferences(prefs);
}

// Builds the card from one snapshot of the preferences, then lets each control write its own field
// through writeSwitcherPreference. The controls keep themselves current after a change; only the
// stepper needs code to update its label and buttons.
QWidget *WindowsView::switcherSection()
{
    auto *c = new QFrame;
    c->setProperty("card", true);
    c->setStyleSheet(QStringLiteral("QFrame[card=\"true\"] { background: %1; border-radius: 14px; "
                                    "border: 1px solid rgba(26, 35, 48, 31); }")
                         .arg(ThemePalette::surface().name()));
    identify(c, QStringLiteral("windowsPeekSection"));
    auto *v = new QVBoxLayout(c);
    v->setContentsMargins(14, 14, 14, 14);
    v->setSpacing(12);
    // A copy used for the starting state of the controls. No handler reads it, since it goes stale
    // with the first change.
    const WindowPeekPreferences prefs = m_state.windowPeekPreferences();

    v->addWidget(sectionTitle(QStringLiteral("Switcher")));
    v->addWidget(toggle(QStringLiteral("Turn on the Switcher"), QStringLiteral("Turn on the Switcher"),
                        QStringLiteral("windowsPeekEnabled"), prefs.enabled,
                        [this](bool on) { writeSwitcherPreference([on](auto &p) { p.enabled = on; }); }));

    // Makes a titled combo box whose write function receives the chosen row number. The row number
    // is all it reports, so options must be in the same order as the list the caller indexes with
    // it.
    const auto picker = [this](const QString &title, const QString &id, const QStringList &options, int current,
                               std::function<void(int)> write) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(label(title, systemFont(scaled(13)), ThemePalette::ink()));
        auto *box = new QComboBox;
        identify(box, id);
        box->addItems(options);
        // Selected before connecting, so that showing the stored choice does not write it back.
        box->setCurrentIndex(current);
        connect(box, &QComboBox::currentIndexChanged, this, [write = std::move(write)](int i) {
            // Qt reports -1 when a combo box has no current entry; passing that on would index the
            // style or activation list out of range.
            if (i >= 0) write(i);
        });
        row->addWidget(box);
        row->addStretch(1);
        return row;
    };
    QStringList styles;
    // Titles are added in the list's own order, which makes row i of the box stand for element i
    // of allWindowPeekStyles.
    for (auto style : allWindowPeekStyles()) styles << styleTitle(style);
    // One reference supplies begin and end, as the iterators given to find and the subtraction
    // must belong to the same container. If the stored style is the second element, the difference
    // is 1 and row 1 is preselected.
    const auto &allStyles = allWindowPeekStyles();
    v->addLayout(picker(QStringLiteral("Style"), QStringLiteral("windowsPeekStyle"), styles,
                        int(std::find(allStyles.begin(), allStyles.end(), prefs.style) - allStyles.begin()),
                        [this](int i) {
                            writeSwitcherPreference([i](auto &p) { p.style = allWindowPeekStyles()[size_t(i)]; });
                        }));
    QStringList activations;
    for (auto activation : allWindowPeekActivations()) activations << activationTitle(activation);
    const auto &allActivations = allWindowPeekActivations();
    v->addLayout(picker(QStringLiteral("Activation"), QStringLiteral("windowsPeekActivation"), activations,
                        int(std::find(allActivations.begin(), allActivations.end(), prefs.activation) -
                            allActivations.begin()),
                        [this](int i) {
                            // The row is turned back into a value through the same list that
                            // supplied the titles, so reordering that list keeps the box and the
                            // stored value in agreement.
                            writeSwitcherPreference(
                                [i](auto &p) { p.activation = allWindowPeekActivations()[size_t(i)]; });
                        }));
    v->addWidget(toggle(QStringLiteral("Keep each app's windows together"),
                        QStringLiteral("Keep each app's windows together"), QStringLiteral("windowsPeekGroupByApp"),
                        prefs.groupByApp,
                        [this](bool on) { writeSwitcherPreference([on](auto &p) { p.groupByApp = on; }); }));
    v->addWidget(note(QStringLiteral("Without this, an app's windows are scattered through the list and switching "
                                     "quickly lands on the wrong one.")));
    v->addWidget(toggle(QStringLiteral("Search while open"), QStringLiteral("Search while open"),
                        QStringLiteral("windowsPeekSearch"), prefs.searchEnabled,
                        [this](bool on) { writeSwitcherPreference([on](auto &p) { p.searchEnabled = on; }); }));
    v->addWidget(toggle(QStringLiteral("Auto-size thumbnails"), QStringLiteral("Auto-size thumbnails"),
                        QStringLiteral("windowsPeekAutoSize"), prefs.autoSize,
                        [this](bool on) { writeSwitcherPreference([on](auto &p) { p.autoSize = on; }); }));
    v->addWidget(toggle(QStringLiteral("Show window controls on tiles"), QStringLiteral("Show window controls on tiles"),
                        QStringLiteral("windowsPeekControls"), prefs.showWindowControls,
                        [this](bool on) { writeSwitcherPreference([on](auto &p) { p.showWindowControls = on; }); }));
    v->addWidget(note(QStringLiteral("Previews are captured the moment the Switcher opens, from what the X11 session "
                                     "shows; minimised windows and windows on other desktops show their icon."),
                      QStringLiteral("windowsPeekLiveHelp")));
    v->addWidget(toggle(QStringLiteral("Middle-click closes preview"), QStringLiteral("Middle-click closes preview"),
                        QStringLiteral("windowsPeekMiddleClick"), prefs.middleClickCloses,
                        [this](bool on) { writeSwitcherPreference([on](auto &p) { p.middleClickCloses = on; }); }));

    // The label and both buttons sit in a widget of their own, because a bare layout could not
    // carry the id.
    auto *stepper = new QWidget;
    identify(stepper, QStringLiteral("windowsPeekCompact"));
    auto *s = new QHBoxLayout(stepper);
    s->setContentsMargins(0, 0, 0, 0);
    s->setSpacing(6);
    auto *value = label(compactLabel(prefs.compactThreshold), systemFont(scaled(13)), ThemePalette::ink());
    identify(value, QStringLiteral("windowsPeekCompactValue"));
    auto *down = new QPushButton(QStringLiteral("−"));
    identify(down, QStringLiteral("windowsPeekCompactDecrement"));
    auto *up = new QPushButton(QStringLiteral("+"));
    identify(up, QStringLiteral("windowsPeekCompactIncrement"));
    for (auto *b : {down, up}) b->setFixedWidth(32);
    // Starts from the stored threshold, not from the label or the snapshot, so repeated clicks add
    // up. At 39 a step of 1 stores 40 and disables plus; at 1 a step of -1 stores 0, shows "never"
    // and disables minus.
    const auto step = [this, value, down, up](int delta) {
        const int next =
            std::clamp(m_state.windowPeekPreferences().compactThreshold + delta, 0, kCompactMax);
        writeSwitcherPreference([next](auto &p) { p.compactThreshold = next; });
        // The label uses the same clamped number that was just stored, so what is shown matches
        // what was written.
        value->setText(compactLabel(next));
        down->setEnabled(next > 0);
        up->setEnabled(next < kCompactMax);
    };
    // Repeats the rule from step for the starting value, since step runs only on a click.
    down->setEnabled(prefs.compactThreshold > 0);
    up->setEnabled(prefs.compactThreshold < kCompactMax);
    // Each connection holds its own copy of step with the widget pointers inside. The local lambda
    // may therefore go away when this function returns, while the widgets stay, owned by the card.
    connect(down, &QPushButton::clicked, this, [step] { step(-1); });
    connect(up, &QPushButton::clicked, this, [step] { step(1); });
    s->addWidget(value);
    s->addWidget(down);
    s->addWidget(up);
    s->addStretch(1);
    v->addWidget(stepper);

    // The binding may be missing, and is dereferenced only in the branch where it exists. The
    // shortcut text is formatted once, as the card is built.
    const auto binding = m_state.hotkeys().binding(HotkeyAction::openWindowPeek);
    v->addWidget(note(binding ? QStringLiteral("Opens with ") + formatHotkey(binding->keyEquivalent, binding->modifiers) +
                                    QStringLiteral(" — change it in Settings → Hotkeys. You can set up to 9 different "
                                                   "Switcher shortcuts, each showing a different set of windows.")
                              : QStringLiteral("Set a Switcher shortcut in Settings → Hotkeys."),
                      QStringLiteral("windowsPeekShortcutHelp")));
    return c;
}
