/*
 * Builds a window-modal sheet with a fixed header, a scrolling list with one row per binding, and
 * a footer whose size follows the theme. The rows are made once in the constructor from the
 * bindings passed in. Each showing loads the theme again, restyles the footer and then fits the
 * window to the screen. Done and a rejected dialog both end in the onClose callback.
 */
#include "app/pages/CaptureHotkeysSheet.h"

#include "app/look/ThemePalette.h"
#include "app/look/ThemeTextRole.h"
#include "app/look/PageStyle.h"
#include "hotkeys/HotkeyKeyNames.h"
#include "settings/WindowFit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace pagestyle;

CaptureHotkeysSheet::CaptureHotkeysSheet(ThemeSettings theme, QList<HotkeyBinding> bindings,
                                         std::function<void()> onClose, SettingsStore *defaults, QWidget *parent)
    : QDialog(parent), m_theme(theme), m_defaults(defaults)
{
    identify(this, QStringLiteral("captureHotkeysSheet"));
    setWindowTitle(QStringLiteral("Keyboard shortcuts"));
    setWindowModality(Qt::WindowModal);
    // Its list scrolls: on a monitor with less room the sheet takes that.
    setMinimumSize(windowfit::boundedSize(parent, QSize(420, 360)));
    resize(windowfit::boundedSize(parent, QSize(480, 520)));
    setBackground(this, ThemePalette::canvas());

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 16, 16);
    header->addWidget(label(QStringLiteral("Keyboard shortcuts"), systemFont(16, QFont::DemiBold), ThemePalette::ink()));
    header->addStretch(1);
    auto *done = new QPushButton(QStringLiteral("Done"));
    identify(done, QStringLiteral("captureHotkeysDone"));
    // Lets Enter press Done while the sheet has the focus.
    done->setDefault(true);
    done->setAutoDefault(true);
    header->addWidget(done);
    root->addLayout(header);
    root->addWidget(divider(ThemePalette::hairline()));

    auto *scroll = new QScrollArea;
    identify(scroll, QStringLiteral("captureHotkeyList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *list = new QWidget;
    setBackground(list, ThemePalette::canvas());
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(16, 16, 16, 16);
    rows->setSpacing(8);
    for (const HotkeyBinding &binding : bindings) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("captureHotkeyRow"));
        // All rows share one object name, so this property is what tells them apart.
        row->setProperty("bindingID", binding.id);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 4, 0, 4);
        auto *name = label(hotkeyaction::title(binding.action), QFont(), ThemePalette::ink());
        name->setObjectName(QStringLiteral("captureHotkeyTitle"));
        h->addWidget(name);
        h->addStretch(1);
        auto *chip = label(formatHotkey(binding.keyEquivalent, binding.modifiers), systemFont(12, QFont::DemiBold, true),
                           ThemePalette::accent());
        chip->setObjectName(QStringLiteral("captureHotkeyChip"));
        chip->setContentsMargins(8, 4, 8, 4);
        // name() writes the colour as #rrggbb and drops any alpha, which loses nothing here
        // because both accent colours are opaque.
        chip->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 6px; color: %2; }")
                                .arg(ThemePalette::accentWash().name(), ThemePalette::accent().name()));
        h->addWidget(chip);
        rows->addWidget(row);
    }
    // Takes up the spare height below the rows, so a short list stays at the top instead of
    // spreading out.
    rows->addStretch(1);
    scroll->setWidget(list);
    root->addWidget(scroll, 1);

    m_footer = label(QStringLiteral("Change bindings in Settings → Hotkeys."), QFont(), ThemePalette::inkMuted());
    m_footer->setObjectName(QStringLiteral("captureHotkeysFooter"));
    m_footer->setContentsMargins(16, 0, 16, 16);
    root->addWidget(m_footer);
    // Must follow the creation of m_footer, which applyTheme() dereferences.
    applyTheme();

    // onClose runs before the dialog closes. accept() emits accepted and not rejected, so the
    // handler below does not call onClose a second time.
    connect(done, &QPushButton::clicked, this, [this, onClose] {
        if (onClose) onClose();
        accept();
    });
    // Covers the ways out that reject the dialog, such as Escape or the window's close button.
    connect(this, &QDialog::rejected, this, [onClose] {
        if (onClose) onClose();
    });
}

void CaptureHotkeysSheet::showEvent(QShowEvent *event)
{
    // Picks up a text scale saved since the last showing. Without a store the theme given to the
    // constructor stays in use.
    if (m_defaults) m_theme = ThemeSettings::load(*m_defaults);
    applyTheme();
    QDialog::showEvent(event);
    windowfit::keepOnScreenOnceShown(this);
}

// Only the footer scales with the theme; the header, row titles and key chips keep the fonts they
// were built with.
void CaptureHotkeysSheet::applyTheme() { applyThemeFont(*m_footer, ThemeTextRole::footnote, m_theme.textScale); }
