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

    HotkeyBindingRow(const HotkeyBinding &binding, const QList<HotkeyConflict> &conflicts,
                     std::optional<HotkeyAvailabilityIssue> availabilityIssue, bool isRecording, Actions actions,
                     QWidget *parent = nullptr);

    static QString unavailableText(HotkeyAvailabilityIssue issue);

    const HotkeyBinding &binding() const { return m_binding; }
    bool isRecording() const { return m_catcher != nullptr; }
    HotkeyKeyCatcher *catcher() const { return m_catcher; }
    QPushButton *shortcutButton() const { return m_shortcut; }

private:
    HotkeyBinding m_binding;
    QPushButton *m_shortcut = nullptr;
    QPointer<HotkeyKeyCatcher> m_catcher;
};
