#pragma once
#include "app/look/ThemeSettings.h"
#include "hotkeys/HotkeyModifiers.h"
#include "switcher/WindowPeekEnums.h"

#include <QDialog>
#include <QWidget>
#include <functional>
#include <optional>

struct WindowPeekPreferences;
struct WindowPeekShortcut;

// The switcher's extra shortcuts, slots 1 to 8 of its preferences: each
// turned on or off, given its keys, and told which windows it shows and in
// which style. Every change goes to `write` with the slot's number.
class WindowsSwitcherSlots : public QWidget {
    Q_OBJECT
public:
    using Write = std::function<void(int slot, const std::function<void(WindowPeekShortcut &)> &change)>;
    // `suspendHotkeys` holds the global hot keys off while keys are asked
    // for, so that a combination already bound reaches the question.
    WindowsSwitcherSlots(const WindowPeekPreferences &preferences, const ThemeSettings &theme, Write write,
                         std::function<void(bool)> suspendHotkeys, QWidget *parent = nullptr);

    static QString scopeTitle(WindowPeekScope scope);
    // "Switcher’s style" for none.
    static QString styleTitle(std::optional<WindowPeekStyle> style);

private:
    QWidget *slotRow(int slot, const WindowPeekShortcut &shortcut);
    // Asks for the slot's keys in a small window of its own, so that the
    // page may be rebuilt meanwhile.
    void recordKeys(int slot);

    ThemeSettings m_theme;
    Write m_write;
    std::function<void(bool)> m_suspendHotkeys;
};

// Records one key combination for a switcher shortcut: the keys pressed
// with at least one of Ctrl, Alt, Shift, Super (or an F key, or Print)
// close it; Escape cancels.
class SwitcherSlotKeyDialog : public QDialog {
    Q_OBJECT
public:
    SwitcherSlotKeyDialog(int slot, QWidget *parent = nullptr);
    const QString &key() const { return m_key; }
    HotkeyModifiers modifiers() const { return m_modifiers; }

private:
    QString m_key;
    HotkeyModifiers m_modifiers;
};
