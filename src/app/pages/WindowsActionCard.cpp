/*
 * Builds a framed card with a heading over a two-column grid of buttons, one for each action in
 * the group it is given. Each button is put together from labels laid out inside it, and their
 * text is looked up from the action while the card is built. A click goes through perform, which
 * checks the accessibility permission before it hands the action to the snap service. The shortcut
 * texts are read at construction too, so a card already on screen keeps the ones it was built
 * with.
 */
#include "app/pages/WindowsActionCard.h"

#include "app/coordinator/AppState.h"
#include "app/look/PageStyle.h"
#include "app/look/ThemePalette.h"
#include "windows/WindowSnapService.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace pagestyle;

namespace {
// Hands the same label back, so that the call can be nested inside addWidget.
QLabel *muted(QLabel *l)
{
    l->setWordWrap(true);
    return l;
}
}  // namespace

WindowsActionCard::WindowsActionCard(AppState &state, const Group &group, const ThemeSettings &theme, QWidget *parent)
    : QFrame(parent), m_state(state), m_theme(theme)
{
    // The style sheet below selects on this property. Labels are QFrames too, so a plain QFrame
    // rule would draw the background and border around each of them.
    setProperty("card", true);
    setStyleSheet(QStringLiteral("QFrame[card=\"true\"] { background: %1; border-radius: 10px; "
                                 "border: 1px solid rgba(26, 35, 48, 31); }")
                      .arg(ThemePalette::surface().name()));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(14, 14, 14, 14);
    // The cast cuts the fraction off: a density of 1.25 gives 12, not 12.5.
    v->setSpacing(static_cast<int>(10 * m_theme.density));
    auto *heading = new QVBoxLayout;
    heading->setSpacing(2);
    heading->addWidget(label(group.title, systemFont(scaled(15), QFont::DemiBold), ThemePalette::ink()));
    if (!group.description.isEmpty())
        heading->addWidget(muted(label(group.description, systemFont(scaled(12)), ThemePalette::inkMuted())));
    v->addLayout(heading);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    // Buttons fill the grid row by row: index 3 lands in row 1, column 1.
    for (size_t i = 0; i < group.actions.size(); ++i)
        grid->addWidget(actionButton(group.actions[i]), static_cast<int>(i / 2), static_cast<int>(i % 2));
    if (group.actions.size() % 2 == 1) {
        // The last action keeps the width of one column.
        auto *filler = new QWidget;
        filler->setFixedHeight(1);
        // With five actions the last button sits in row 2, column 0, and the filler takes row 2,
        // column 1.
        grid->addWidget(filler, static_cast<int>(group.actions.size() / 2), 1);
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    v->addLayout(grid);
}

QPushButton *WindowsActionCard::actionButton(WindowSnapAction action)
{
    auto *button = new QPushButton;
    identify(button, QStringLiteral("windowSnap-") + rawValue(action));
    button->setToolTip(helpText(action));
    button->setAccessibleDescription(helpText(action));
    auto *v = new QVBoxLayout(button);
    v->setContentsMargins(12, 10, 12, 10);
    v->setSpacing(3);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    // The title wraps rather than being cut when the column is narrow, and
    // the shortcut has a line of its own under it: the longest ones
    // ("Ctrl+Alt+Super+Backspace") beside a title would not fit two columns.
    auto *name = label(title(action), systemFont(scaled(14), QFont::DemiBold), ThemePalette::ink());
    name->setObjectName(QStringLiteral("windowSnapTitle"));
    name->setWordWrap(true);
    top->addWidget(name, 1);
    v->addLayout(top);
    // The lookup may come back empty; the button then has no shortcut line at all rather than a
    // blank one.
    const auto shortcut = m_state.hotkeys().displayStringForSnapAction(rawValue(action));
    if (shortcut) {
        auto *keys = label(*shortcut, systemFont(scaled(12), QFont::Medium, true), ThemePalette::inkMuted());
        keys->setObjectName(QStringLiteral("windowSnapShortcut"));
        v->addWidget(keys);
    }
    auto *help = muted(label(helpText(action), systemFont(scaled(12)), ThemePalette::inkMuted()));
    help->setObjectName(QStringLiteral("windowSnapHelp"));
    v->addWidget(help);
    // The labels cover the button's face, so they must let the mouse through for the button to get
    // the click. This comes after the last label is added, because findChildren sees only labels
    // that already belong to the button.
    for (QLabel *l : button->findChildren<QLabel *>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    // A button's own minimum knows nothing of the labels laid out in it: the
    // grid would squeeze it below them and cut the shortcut off.
    button->setMinimumWidth(v->minimumSize().width());
    connect(button, &QPushButton::clicked, this, [this, action] { perform(action); });
    return button;
}

void WindowsActionCard::perform(WindowSnapAction action)
{
    // Without the permission the click ends here and the snap service is not called.
    if (!m_state.accessibilityOnboarding().ensureTrusted(AccessibilityFeature::windowSnapping)) return;
    m_state.windowSnap().perform(action);
}
