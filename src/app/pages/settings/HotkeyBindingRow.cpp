/*
 * Draws one shortcut binding in one of two forms fixed at construction: a button showing the
 * shortcut, or a key catcher with a prompt while recording. The row changes nothing itself; clicks
 * and caught keys go out through the callbacks in Actions, and HotkeysTab builds a new row when
 * the result should show. The two static functions turn availability issues into text, one for a
 * saved binding and one for a combination just tried in the recorder.
 */
#include "app/pages/settings/HotkeyBindingRow.h"

#include "app/look/PageStyle.h"
#include "hotkeys/HotkeyAction.h"
#include "hotkeys/HotkeyKeyNames.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace pagestyle;

// The quoted key is used by the two keyboard layout messages, noKey and altGrOnly. The binding
// therefore matters for those, and its default is enough for the rest.
QString HotkeyBindingRow::unavailableText(HotkeyAvailabilityIssue issue, const HotkeyBinding &binding,
                                          const std::optional<HotkeyBinding> &sameKeyHolder)
{
    const QString key = QStringLiteral("“") + hotkeyKeyGlyph(binding.normalizedKey()) + QStringLiteral("”");
    switch (issue) {
    case HotkeyAvailabilityIssue::unavailable:
        return QStringLiteral("Another app already uses this shortcut. Pick a different one.");
    case HotkeyAvailabilityIssue::desktopShortcut:
        return QStringLiteral("Your desktop uses this shortcut, so it won’t reach Vellumark. Turn it off in the "
                              "desktop’s keyboard shortcuts, or pick another.");
    case HotkeyAvailabilityIssue::superKeyHeld:
        return QStringLiteral("Your desktop keeps the Super key for itself, so this shortcut can’t be pressed. "
                              "Pick one without Super.");
    case HotkeyAvailabilityIssue::noKey:
        return QStringLiteral("Your keyboard layout has no key for %1. Pick a different one.").arg(key);
    case HotkeyAvailabilityIssue::altGrOnly:
        return QStringLiteral("Your keyboard layout types %1 only with AltGr, so no key can stand for it in a "
                              "shortcut. Pick a different one.")
            .arg(key);
    case HotkeyAvailabilityIssue::sameKey:
        // The two-argument form of arg() fills both places in one pass, so a percent sign inside
        // the first text is not mistaken for a placeholder. Without a holder, the general sentence
        // below is used.
        if (sameKeyHolder)
            return QStringLiteral("With your keyboard layout this is the same key as %1 (%2). Pick a different one.")
                .arg(hotkeyaction::title(sameKeyHolder->action),
                     formatHotkey(sameKeyHolder->keyEquivalent, sameKeyHolder->modifiers));
        return QStringLiteral("With your keyboard layout this is the same key as another Vellumark shortcut. Pick a "
                              "different one.");
    case HotkeyAvailabilityIssue::cannotRegister:
        return QStringLiteral("This shortcut can’t be registered with the desktop. Pick a different one.");
    }
    // Reached for a value outside the listed cases; the switch has no default.
    return {};
}

QString HotkeyBindingRow::recordingPrompt(std::optional<HotkeyAvailabilityIssue> refusal, const QString &key,
                                          HotkeyModifiers modifiers)
{
    // No refusal means a fresh recording. A held Super key gets its own advice, since another
    // combination with Super would meet the same obstacle. Every other issue shares the last
    // sentence, which names the refused combination.
    if (!refusal) return QStringLiteral("Type shortcut… Esc to cancel");
    if (*refusal == HotkeyAvailabilityIssue::superKeyHeld)
        return QStringLiteral("Your desktop keeps the Super key for itself. Type a shortcut without Super… Esc to "
                              "cancel");
    return QStringLiteral("%1 is taken by the desktop or another app. Type another shortcut… Esc to cancel")
        .arg(formatHotkey(key, modifiers));
}

HotkeyBindingRow::HotkeyBindingRow(const HotkeyBinding &binding, const QList<HotkeyConflict> &conflicts,
                                   const std::optional<QString> &issueText,
                                   const std::optional<QString> &recordingPrompt, Actions actions, QWidget *parent)
    : QWidget(parent), m_binding(binding)
{
    // The presence of a prompt, not its text, selects the recording form, so even an empty string
    // would open the recorder.
    const bool isRecording = recordingPrompt.has_value();
    const QString id = binding.id;
    identify(this, QStringLiteral("hotkeyRow-") + id);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 2, 0, 2);
    column->setSpacing(6);

    auto *line = new QHBoxLayout;
    line->setSpacing(10);
    const QString title = hotkeyaction::title(binding.action);
    line->addWidget(label(title, systemFont(13), ThemePalette::ink()));
    line->addStretch(1);
    line->addSpacing(8);
    if (!isRecording) {
        // A binding without a key keeps its row: the button then reads “Set…” and there is no
        // Clear button, as there is nothing to clear.
        const bool empty = binding.normalizedKey().isEmpty();
        m_shortcut = new QPushButton(empty ? QStringLiteral("Set…") : formatHotkey(binding.keyEquivalent, binding.modifiers));
        m_shortcut->setObjectName(QStringLiteral("hotkeyEdit-") + id);
        m_shortcut->setAccessibleName(title + QStringLiteral(" shortcut"));
        m_shortcut->setAccessibleDescription(QStringLiteral("Click, then press a new keyboard shortcut"));
        m_shortcut->setProperty("accessibilityValue", formatHotkey(binding.keyEquivalent, binding.modifiers));
        m_shortcut->setFont(systemFont(14, QFont::DemiBold));
        // Either a conflict or an availability issue is enough to colour the shortcut; the texts
        // below the line give the reasons.
        const bool troubled = !conflicts.isEmpty() || issueText.has_value();
        m_shortcut->setProperty("troubled", troubled);
        setTextColor(m_shortcut, troubled ? ThemePalette::danger() : ThemePalette::ink());
        // The callback is copied into the connection because the actions parameter is gone once
        // the constructor returns. It is called unchecked, so the caller has to supply it; an
        // empty std::function throws when called.
        connect(m_shortcut, &QPushButton::clicked, this, [start = actions.onStartRecording] { start(); });
        line->addWidget(m_shortcut);
        if (!empty) {
            auto *clear = new QPushButton(QStringLiteral("Clear"));
            clear->setObjectName(QStringLiteral("hotkeyClear-") + id);
            clear->setFlat(true);
            clear->setFont(systemFont(12, QFont::Medium));
            QColor muted = ThemePalette::ink();
            muted.setAlphaF(0.75);
            setTextColor(clear, muted);
            connect(clear, &QPushButton::clicked, this, [onClear = actions.onClear] { onClear(); });
            line->addWidget(clear);
        }
    } else {
        auto *recording = new QWidget;
        recording->setObjectName(QStringLiteral("hotkeyRecording-") + id);
        auto *stack = new QHBoxLayout(recording);
        stack->setContentsMargins(0, 0, 0, 0);
        // Setting this pointer is what makes isRecording() true. The catcher does not take focus
        // here; HotkeysTab::rebuild() gives it focus once the row is in the layout.
        m_catcher = new HotkeyKeyCatcher(actions.onCapture, actions.onCancelRecording);
        // One pixel keeps the catcher a real widget that can hold the keyboard focus while the
        // prompt beside it takes the visible space.
        m_catcher->setFixedSize(1, 1);
        stack->addWidget(m_catcher);
        auto *prompt = label(*recordingPrompt, systemFont(13, QFont::DemiBold), ThemePalette::ink());
        prompt->setObjectName(QStringLiteral("hotkeyRecordingPrompt-") + id);
        prompt->setWordWrap(true);
        prompt->setContentsMargins(10, 6, 10, 6);
        prompt->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 6px; }").arg(ThemePalette::accentWash().name()));
        stack->addWidget(prompt);
        line->addWidget(recording);
    }
    column->addLayout(line);

    // Conflicts are listed in both forms. Their labels share one object name, so a search by that
    // name can find several for the same row.
    for (const HotkeyConflict &conflict : conflicts) {
        auto *text = label(conflict.message(), systemFont(11), ThemePalette::danger());
        text->setObjectName(QStringLiteral("hotkeyConflict-") + id);
        text->setWordWrap(true);
        column->addWidget(text);
    }
    // While recording, the prompt already tells why a combination was refused, so a leftover issue
    // of the old binding is not shown beside it.
    if (issueText && !isRecording) {
        auto *issue = label(*issueText, systemFont(11), ThemePalette::danger());
        issue->setObjectName(QStringLiteral("hotkeyUnavailable-") + id);
        issue->setWordWrap(true);
        column->addWidget(issue);
    }
}
