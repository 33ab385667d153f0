#pragma once
#include "app/coordinator/AppState.h"
#include "hotkeys/HotkeyBinding.h"
#include "hotkeys/HotkeyConflict.h"
#include "hotkeys/HotkeyKeyCatcher.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QPushButton;

// One binding of the Hotkeys tab: its title, its shortcut (or the recorder
// while it records), Clear, and the reasons it may not work.
class HotkeyBindingRow : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onStartRecording;
        std::function<void()> onCancelRecording;
        std::function<void()> onClear;
        HotkeyKeyCatcher::CaptureCallback onCapture;
    };

    // `issueText` says why the shortcut can't work (none while it records);
    // `recordingPrompt` is set while the row records.
    HotkeyBindingRow(const HotkeyBinding &binding, const QList<HotkeyConflict> &conflicts,
                     const std::optional<QString> &issueText, const std::optional<QString> &recordingPrompt,
                     Actions actions, QWidget *parent = nullptr);

    // Why the binding can't work, said under its row. `sameKeyHolder` is the
    // binding whose key it shares, when the issue is sameKey.
    static QString unavailableText(HotkeyAvailabilityIssue issue, const HotkeyBinding &binding = {},
                                   const std::optional<HotkeyBinding> &sameKeyHolder = std::nullopt);
    // What the recorder shows: the prompt, or why the last combination it
    // was given can't be used.
    static QString recordingPrompt(std::optional<HotkeyAvailabilityIssue> refusal = std::nullopt,
                                   const QString &key = {}, HotkeyModifiers modifiers = {});

    const HotkeyBinding &binding() const { return m_binding; }
    bool isRecording() const { return m_catcher != nullptr; }
    HotkeyKeyCatcher *catcher() const { return m_catcher; }
    QPushButton *shortcutButton() const { return m_shortcut; }

private:
    HotkeyBinding m_binding;
    QPushButton *m_shortcut = nullptr;
    QPointer<HotkeyKeyCatcher> m_catcher;
};
