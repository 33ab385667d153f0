/*
 * Builds a two-line row for each switcher shortcut from index 1 on and turns what the user does
 * there into small change functions. The rows are filled once from the preferences given to the
 * constructor and keep no record of their own: a control calls `m_write` with its slot number and
 * a function that edits just the fields it stands for. New keys take a longer way, through a
 * dialog that belongs to the window instead of this widget, and reach the same writer once it is
 * accepted.
 */
#include "app/pages/WindowsSwitcherSlots.h"

#include "app/look/PageStyle.h"
#include "app/look/ThemePalette.h"
#include "hotkeys/HotkeyKeyCatcher.h"
#include "hotkeys/HotkeyKeyNames.h"
#include "switcher/WindowPeekPreferences.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace pagestyle;

namespace {

// The style choices of a slot, "the Switcher's own" first.
const std::array<std::optional<WindowPeekStyle>, 4> kStyleChoices = {
    std::nullopt, WindowPeekStyle::thumbnails, WindowPeekStyle::appIcons, WindowPeekStyle::titles};

}  // namespace

QString WindowsSwitcherSlots::scopeTitle(WindowPeekScope scope)
{
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a scope added without a title. The return at the end covers a value outside the enum.
    switch (scope) {
    case WindowPeekScope::allWindows: return QStringLiteral("All windows");
    case WindowPeekScope::currentScreen: return QStringLiteral("Windows on the pointer’s monitor");
    case WindowPeekScope::sameApp: return QStringLiteral("Windows of the active app");
    case WindowPeekScope::excludeMinimized: return QStringLiteral("Windows not minimised");
    }
    return {};
}

QString WindowsSwitcherSlots::styleTitle(std::optional<WindowPeekStyle> style)
{
    // An empty optional is a choice of its own here, and it has to be answered before `*style` is
    // read below.
    if (!style) return QStringLiteral("Switcher’s style");
    switch (*style) {
    case WindowPeekStyle::thumbnails: return QStringLiteral("Thumbnails");
    case WindowPeekStyle::appIcons: return QStringLiteral("App Icons");
    case WindowPeekStyle::titles: return QStringLiteral("Titles");
    }
    return {};
}

WindowsSwitcherSlots::WindowsSwitcherSlots(const WindowPeekPreferences &preferences, const ThemeSettings &theme,
                                           Write write, std::function<void(bool)> suspendHotkeys, QWidget *parent)
    : QWidget(parent), m_theme(theme), m_write(std::move(write)), m_suspendHotkeys(std::move(suspendHotkeys))
{
    identify(this, QStringLiteral("windowsPeekSlots"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // Index 0 is passed over, so a row's number is also its index in `shortcuts`: nine entries
    // give rows 1 to 8. With one entry or none, no row is made.
    for (int slot = 1; slot < int(preferences.shortcuts.size()); ++slot)
        column->addWidget(slotRow(slot, preferences.shortcuts[size_t(slot)]));
}

QWidget *WindowsSwitcherSlots::slotRow(int slot, const WindowPeekShortcut &shortcut)
{
    const QString n = QString::number(slot);
    auto *row = new QWidget;
    identify(row, QStringLiteral("windowsPeekSlot-") + n);
    auto *lines = new QVBoxLayout(row);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(4);

    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    auto *enabled = new QCheckBox(QStringLiteral("Shortcut %1").arg(slot));
    identify(enabled, QStringLiteral("windowsPeekSlotEnabled-") + n);
    enabled->setFont(systemFont(13 * m_theme.textScale));
    // Set before the signal is connected, so filling the row is not written back as a change. The
    // two combo boxes below keep the same order.
    enabled->setChecked(shortcut.enabled);
    connect(enabled, &QCheckBox::toggled, this, [this, slot](bool on) {
        m_write(slot, [on](WindowPeekShortcut &s) { s.enabled = on; });
    });
    first->addWidget(enabled);
    // An empty key stands for no keys at all: the button then asks for some, and there is no Clear
    // button.
    const bool hasKey = !shortcut.keyEquivalent.isEmpty();
    auto *keys = new QPushButton(hasKey ? formatHotkey(shortcut.keyEquivalent, shortcut.modifiers) : QStringLiteral("Set…"));
    identify(keys, QStringLiteral("windowsPeekSlotKey-") + n);
    keys->setAccessibleDescription(QStringLiteral("Click, then press the keys for this Switcher shortcut"));
    keys->setFont(systemFont(13 * m_theme.textScale, QFont::DemiBold));
    connect(keys, &QPushButton::clicked, this, [this, slot] { recordKeys(slot); });
    first->addWidget(keys);
    if (hasKey) {
        auto *clear = new QPushButton(QStringLiteral("Clear"));
        identify(clear, QStringLiteral("windowsPeekSlotClear-") + n);
        clear->setFlat(true);
        clear->setFont(systemFont(12 * m_theme.textScale, QFont::Medium));
        connect(clear, &QPushButton::clicked, this, [this, slot] {
            // Key and modifiers go together, since either alone would leave half a combination.
            // The slot's on/off state, scope and style stay as they were.
            m_write(slot, [](WindowPeekShortcut &s) {
                s.keyEquivalent.clear();
                s.modifiers = HotkeyModifiers();
            });
        });
        first->addWidget(clear);
    }
    first->addStretch(1);
    lines->addLayout(first);

    auto *second = new QHBoxLayout;
    second->setContentsMargins(24, 0, 0, 0);
    second->setSpacing(8);
    const QFont small = systemFont(12 * m_theme.textScale);
    auto *shows = label(QStringLiteral("Shows"), small, ThemePalette::inkMuted());
    second->addWidget(shows);
    auto *scope = new QComboBox;
    identify(scope, QStringLiteral("windowsPeekSlotScope-") + n);
    scope->setFont(small);
    const auto &scopes = allWindowPeekScopes();
    for (WindowPeekScope s : scopes) scope->addItem(scopeTitle(s));
    // The position in the list is the row in the combo box, which was filled in the same order. A
    // scope missing from the list would give the list's size, a row that does not exist, and so
    // leave nothing selected.
    scope->setCurrentIndex(int(std::find(scopes.begin(), scopes.end(), shortcut.scope) - scopes.begin()));
    connect(scope, &QComboBox::currentIndexChanged, this, [this, slot](int i) {
        // Qt reports -1 when no row is selected, which must not be used as an index.
        if (i >= 0) m_write(slot, [i](WindowPeekShortcut &s) { s.scope = allWindowPeekScopes()[size_t(i)]; });
    });
    second->addWidget(scope);
    second->addWidget(label(QStringLiteral("as"), small, ThemePalette::inkMuted()));
    auto *style = new QComboBox;
    identify(style, QStringLiteral("windowsPeekSlotStyle-") + n);
    style->setFont(small);
    for (const auto &choice : kStyleChoices) style->addItem(styleTitle(choice));
    // Searching for the optional itself lets "none" be found like any other choice: no override
    // gives row 0, `appIcons` gives row 2. The handler below reads the same array back by row, so
    // reordering it keeps both directions in step.
    style->setCurrentIndex(int(std::find(kStyleChoices.begin(), kStyleChoices.end(), shortcut.styleOverride) -
                               kStyleChoices.begin()));
    connect(style, &QComboBox::currentIndexChanged, this, [this, slot](int i) {
        if (i >= 0) m_write(slot, [i](WindowPeekShortcut &s) { s.styleOverride = kStyleChoices[size_t(i)]; });
    });
    second->addWidget(style);
    second->addStretch(1);
    lines->addLayout(second);
    return row;
}

// Returns as soon as the dialog is shown. The outcome arrives later through the dialog's signals,
// with the dialog as their context, so those connections last as long as it does.
void WindowsSwitcherSlots::recordKeys(int slot)
{
    auto *dialog = new SwitcherSlotKeyDialog(slot, window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (m_suspendHotkeys) {
        m_suspendHotkeys(true);
        // `finished` comes after acceptance and cancelling alike, so the hot keys are released
        // either way. The function is captured by copy because this widget may be gone by then.
        connect(dialog, &QDialog::finished, dialog, [suspend = m_suspendHotkeys] { suspend(false); });
    }
    // The page is rebuilt after each change: the answer reaches the writer,
    // which outlives it, not this widget.
    connect(dialog, &QDialog::accepted, dialog, [dialog, write = m_write, slot] {
        // Key and modifiers are copied into the change function, so it does not depend on the
        // dialog, which deletes itself on closing. Recording also turns the slot on, even if its
        // box was unticked before.
        write(slot, [key = dialog->key(), modifiers = dialog->modifiers()](WindowPeekShortcut &s) {
            s.keyEquivalent = key;
            s.modifiers = modifiers;
            s.enabled = true;
        });
    });
    dialog->open();
}

// The dialog has no buttons: the key catcher's two callbacks end it, one with a combination and
// one without.
SwitcherSlotKeyDialog::SwitcherSlotKeyDialog(int slot, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("windowsPeekSlotKeyDialog"));
    setWindowTitle(QStringLiteral("Switcher Shortcut %1").arg(slot));
    setWindowModality(Qt::WindowModal);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    auto *prompt = label(QStringLiteral("Press the keys that open the Switcher as shortcut %1. Esc cancels.").arg(slot),
                         systemFont(13), ThemePalette::ink());
    prompt->setWordWrap(true);
    column->addWidget(prompt);
    auto *catcher = new HotkeyKeyCatcher(
        [this](const QString &key, HotkeyModifiers modifiers) {
            // Stored before `accept()`, because the handlers of `accepted` read them through
            // `key()` and `modifiers()`.
            m_key = key;
            m_modifiers = modifiers;
            accept();
        },
        [this] { reject(); });
    catcher->setObjectName(QStringLiteral("windowsPeekSlotKeyCatcher"));
    // The catcher is there to receive keys, not to be looked at, so it takes up a single pixel.
    catcher->setFixedSize(1, 1);
    column->addWidget(catcher);
}
