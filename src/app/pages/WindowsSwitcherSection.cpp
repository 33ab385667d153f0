/*
 * Builds the Switcher's settings card from the WindowPeekPreferences that the AppState holds, a
 * different record from the snap service's. The constructor takes one copy for the starting values
 * of its controls. Later changes go through writeSwitcherPreference, which fetches the record
 * again, alters it and hands it back. The compact list threshold has its own stepper, whose text
 * and buttons are brought up to date after each step. The shortcut slots are a separate widget
 * that reaches the AppState through two callbacks.
 */
#include "app/pages/WindowsSwitcherSection.h"

#include "app/coordinator/AppState.h"
#include "app/look/PageStyle.h"
#include "app/look/ThemePalette.h"
#include "app/pages/WindowsSwitcherSlots.h"
#include "hotkeys/HotkeyKeyNames.h"
#include "switcher/WindowPeekPreferences.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace pagestyle;

namespace {

// The highest threshold the stepper can reach; its plus button is disabled there.
constexpr int kCompactMax = 40;

// Zero stands for never: 0 gives "Compact list: never" and 12 gives "Compact list at 12+ windows".
QString compactLabel(int threshold)
{
    return threshold <= 0 ? QStringLiteral("Compact list: never")
                          : QStringLiteral("Compact list at %1+ windows").arg(threshold);
}

QString styleTitle(WindowPeekStyle style)
{
    switch (style) {
    case WindowPeekStyle::thumbnails: return QStringLiteral("Thumbnails");
    case WindowPeekStyle::appIcons: return QStringLiteral("App Icons");
    case WindowPeekStyle::titles: return QStringLiteral("Titles");
    }
    return {};
}

// Whatever is not keepOpen reads as "Release to select", so a new activation would share that text
// until it gets its own.
QString activationTitle(WindowPeekActivation activation)
{
    return activation == WindowPeekActivation::keepOpen ? QStringLiteral("Keep open")
                                                        : QStringLiteral("Release to select");
}

}  // namespace

WindowsSwitcherSection::WindowsSwitcherSection(AppState &state, const ThemeSettings &theme, QWidget *parent)
    : WindowsPageSection(state, theme, 14, true, 12, parent)
{
    identify(this, QStringLiteral("windowsPeekSection"));
    QVBoxLayout *v = column();
    // A copy for filling in the controls. Writing it back later would undo changes made in the
    // meantime, so the handlers never use it.
    const WindowPeekPreferences prefs = m_state.windowPeekPreferences();

    v->addWidget(sectionTitle(QStringLiteral("Switcher")));
    v->addWidget(toggle(QStringLiteral("Turn on the Switcher"), QStringLiteral("Turn on the Switcher"),
                        QStringLiteral("windowsPeekEnabled"), prefs.enabled,
                        [this](bool on) { writeSwitcherPreference([on](auto &p) { p.enabled = on; }); }));

    // Makes a row with a title and a combo box that reports the chosen index. The row has no
    // parent when it is returned; adding it to the card's column gives the layout and its widgets
    // their owner.
    const auto picker = [this](const QString &title, const QString &id, const QStringList &options, int current,
                               std::function<void(int)> write) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(label(title, systemFont(scaled(13)), ThemePalette::ink()));
        auto *box = new QComboBox;
        identify(box, id);
        box->addItems(options);
        // Selected before the signal is connected, so that building the card writes nothing.
        box->setCurrentIndex(current);
        connect(box, &QComboBox::currentIndexChanged, this, [write = std::move(write)](int i) {
            // A combo box reports -1 when nothing is selected. The callers use the index to look
            // into a list, so it must not reach them.
            if (i >= 0) write(i);
        });
        row->addWidget(box);
        row->addStretch(1);
        return row;
    };
    QStringList styles;
    // The titles follow the order of allWindowPeekStyles, and the handler relies on that to turn a
    // row back into a style.
    for (auto style : allWindowPeekStyles()) styles << styleTitle(style);
    // Bound once, so that the search and both of its ends work on the same list.
    const auto &allStyles = allWindowPeekStyles();
    // The distance from the start of the list is the row: the second style gives 1. A style that
    // is not in the list gives the list's size, which matches no row.
    v->addLayout(picker(QStringLiteral("Style"), QStringLiteral("windowsPeekStyle"), styles,
                        int(std::find(allStyles.begin(), allStyles.end(), prefs.style) - allStyles.begin()),
                        [this](int i) {
                            writeSwitcherPreference([i](auto &p) { p.style = allWindowPeekStyles()[size_t(i)]; });
                        }));
    QStringList activations;
    for (auto activation : allWindowPeekActivations()) activations << activationTitle(activation);
    // Activations use the same scheme as styles: position in the list equals row in the box, both
    // when shown and when written.
    const auto &allActivations = allWindowPeekActivations();
    v->addLayout(picker(QStringLiteral("Activation"), QStringLiteral("windowsPeekActivation"), activations,
                        int(std::find(allActivations.begin(), allActivations.end(), prefs.activation) -
                            allActivations.begin()),
                        [this](int i) {
                            writeSwitcherPreference([i](auto &p) { p.activation = allWindowPeekActivations()[size_t(i)]; });
                        }));
    v->addWidget(toggle(QStringLiteral("Keep each app's windows together"),
                        QStringLiteral("Keep each app's windows together"), QStringLiteral("windowsPeekGroupByApp"),
                        prefs.groupByApp, [this](bool on) { writeSwitcherPreference([on](auto &p) { p.groupByApp = on; }); }));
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
    v->addWidget(note(QStringLiteral("Previews are kept between showings and brought up to date when the Switcher "
                                     "opens; minimised windows and windows on other desktops show their icon."),
                      QStringLiteral("windowsPeekLiveHelp")));
    v->addWidget(toggle(QStringLiteral("Middle-click closes preview"), QStringLiteral("Middle-click closes preview"),
                        QStringLiteral("windowsPeekMiddleClick"), prefs.middleClickCloses,
                        [this](bool on) { writeSwitcherPreference([on](auto &p) { p.middleClickCloses = on; }); }));
    v->addWidget(compactStepper(prefs.compactThreshold));

    // There may be no binding for the Switcher; the note then says where to set one instead of
    // naming the keys.
    const auto binding = m_state.hotkeys().binding(HotkeyAction::openWindowPeek);
    v->addWidget(note(binding ? QStringLiteral("Opens with ") + formatHotkey(binding->keyEquivalent, binding->modifiers) +
                                    QStringLiteral(" — change it in Settings → Hotkeys. You can set up to 9 different "
                                                   "Switcher shortcuts, each showing a different set of windows: the "
                                                   "other 8 are below.")
                              : QStringLiteral("Set a Switcher shortcut in Settings → Hotkeys."),
                      QStringLiteral("windowsPeekShortcutHelp")));
    // The slots go through the coordinator, not this card: a page rebuilt
    // while a slot's keys are asked for takes the answer all the same.
    v->addWidget(new WindowsSwitcherSlots(prefs, theme, [&state](int slot, const auto &change) {
        // Read again at each call, so a change to one slot keeps what was set in the others. The
        // AppState is captured by reference and has to outlive whoever still holds this callback.
        WindowPeekPreferences next = state.windowPeekPreferences();
        // Slots count from 0: in a list of 8, slot 7 is the last one accepted. A slot outside the
        // list is ignored and nothing is written.
        if (slot < 0 || size_t(slot) >= next.shortcuts.size()) return;
        change(next.shortcuts[size_t(slot)]);
        state.updateWindowPeekPreferences(next);
    }, [&state](bool suspended) { state.setHotkeysSuspended(suspended); }));
}

// Counterpart of the base class's writePreference for the Switcher's own record; the two are not
// interchangeable, as that one writes to the snap service.
void WindowsSwitcherSection::writeSwitcherPreference(const std::function<void(WindowPeekPreferences &)> &change)
{
    WindowPeekPreferences prefs = m_state.windowPeekPreferences();
    change(prefs);
    m_state.updateWindowPeekPreferences(prefs);
}

QWidget *WindowsSwitcherSection::compactStepper(int threshold)
{
    auto *stepper = new QWidget;
    identify(stepper, QStringLiteral("windowsPeekCompact"));
    auto *s = new QHBoxLayout(stepper);
    s->setContentsMargins(0, 0, 0, 0);
    s->setSpacing(6);
    // Starts out empty, because showCompact fills it in once the buttons exist.
    m_compactValue = label(QString(), systemFont(scaled(13)), ThemePalette::ink());
    identify(m_compactValue, QStringLiteral("windowsPeekCompactValue"));
    m_compactDown = new QPushButton(QStringLiteral("−"));
    identify(m_compactDown, QStringLiteral("windowsPeekCompactDecrement"));
    m_compactUp = new QPushButton(QStringLiteral("+"));
    identify(m_compactUp, QStringLiteral("windowsPeekCompactIncrement"));
    for (auto *b : {m_compactDown, m_compactUp}) b->setFixedWidth(32);
    // Has to wait until the label and both buttons are created, since showCompact uses all three
    // without checking for null.
    showCompact(threshold);
    connect(m_compactDown, &QPushButton::clicked, this, [this] { stepCompact(-1); });
    connect(m_compactUp, &QPushButton::clicked, this, [this] { stepCompact(1); });
    s->addWidget(m_compactValue);
    s->addWidget(m_compactDown);
    s->addWidget(m_compactUp);
    s->addStretch(1);
    return stepper;
}

void WindowsSwitcherSection::stepCompact(int delta)
{
    // Steps from the stored threshold, not from the number on the label. The clamp holds the ends:
    // 40 plus 1 stays 40, and 0 minus 1 stays 0.
    const int next = std::clamp(m_state.windowPeekPreferences().compactThreshold + delta, 0, kCompactMax);
    writeSwitcherPreference([next](auto &p) { p.compactThreshold = next; });
    // The card does not listen for preference changes, so the new number is shown by hand.
    showCompact(next);
}

void WindowsSwitcherSection::showCompact(int threshold)
{
    m_compactValue->setText(compactLabel(threshold));
    // At 0 only plus can be clicked, at 40 only minus, and in between both can.
    m_compactDown->setEnabled(threshold > 0);
    m_compactUp->setEnabled(threshold < kCompactMax);
}
