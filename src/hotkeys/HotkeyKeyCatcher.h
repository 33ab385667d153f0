#pragma once
#include "hotkeys/HotkeyModifiers.h"

#include <QString>
#include <QWidget>

#include <functional>

class QKeyEvent;

// The invisible control that records one key combination. It takes the
// keyboard focus as soon as it is shown or given new callbacks, claims every
// shortcut while focused (so Ctrl+Q, Super+Q and friends are recorded instead
// of acting), and holds the whole keyboard while it has the focus, so that a
// combination the window manager or another program has taken reaches it
// too (and can be told apart) instead of acting there. It reports: Escape
// cancels; modifier keys alone do nothing; a key with at least one of Ctrl,
// Alt, Shift, Super is recorded by its first key name, and so are Print and
// F1 to F24 without any; anything else beeps.
class HotkeyKeyCatcher : public QWidget {
    Q_OBJECT
public:
    using CaptureCallback = std::function<void(const QString &key, HotkeyModifiers modifiers)>;
    using CancelCallback = std::function<void()>;

    explicit HotkeyKeyCatcher(QWidget *parent = nullptr);
    HotkeyKeyCatcher(CaptureCallback onCapture, CancelCallback onCancel, QWidget *parent = nullptr);

    // Replaces both callbacks and asks for the focus on the next turn.
    void setCallbacks(CaptureCallback onCapture, CancelCallback onCancel);

    // Handles one key press as described above.
    void handleKeyEvent(const QKeyEvent &event);

signals:
    // A key press that can't be a shortcut (no key name, or no modifier on a
    // key that needs one); the system beep has sounded.
    void refused();

protected:
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    void takeFocusLater();

    CaptureCallback m_onCapture;
    CancelCallback m_onCancel;
};
