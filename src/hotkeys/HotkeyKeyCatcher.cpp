#include "hotkeys/HotkeyKeyCatcher.h"

#include "hotkeys/HotkeyKeyNames.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

namespace {

// Modifier and lock keys pressed alone: neither recorded nor refused.
bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R: return true;
    default: return false;
    }
}

}  // namespace

HotkeyKeyCatcher::HotkeyKeyCatcher(QWidget *parent) : HotkeyKeyCatcher({}, {}, parent) {}

HotkeyKeyCatcher::HotkeyKeyCatcher(CaptureCallback onCapture, CancelCallback onCancel, QWidget *parent)
    : QWidget(parent), m_onCapture(std::move(onCapture)), m_onCancel(std::move(onCancel))
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

void HotkeyKeyCatcher::setCallbacks(CaptureCallback onCapture, CancelCallback onCancel)
{
    m_onCapture = std::move(onCapture);
    m_onCancel = std::move(onCancel);
    takeFocusLater();
}

void HotkeyKeyCatcher::takeFocusLater()
{
    // The control may not be in a window yet while it is being set up.
    QPointer<HotkeyKeyCatcher> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->window()) self->setFocus(Qt::OtherFocusReason);
    });
}

void HotkeyKeyCatcher::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    takeFocusLater();
}

void HotkeyKeyCatcher::hideEvent(QHideEvent *e)
{
    if (keyboardGrabber() == this) releaseKeyboard();
    QWidget::hideEvent(e);
}

void HotkeyKeyCatcher::focusInEvent(QFocusEvent *e)
{
    QWidget::focusInEvent(e);
    grabKeyboard();
}

void HotkeyKeyCatcher::focusOutEvent(QFocusEvent *e)
{
    // Another window of the desktop was chosen: its keys are its own again.
    if (keyboardGrabber() == this) releaseKeyboard();
    QWidget::focusOutEvent(e);
}

bool HotkeyKeyCatcher::event(QEvent *e)
{
    switch (e->type()) {
    case QEvent::ShortcutOverride:
        // Claim every shortcut: the press comes here as a key event instead.
        e->accept();
        return true;
    case QEvent::KeyPress:
        // Before QWidget's handling, which would move the focus on Tab.
        keyPressEvent(static_cast<QKeyEvent *>(e));
        return true;
    default: return QWidget::event(e);
    }
}

void HotkeyKeyCatcher::keyPressEvent(QKeyEvent *e)
{
    e->accept();
    handleKeyEvent(*e);
}

void HotkeyKeyCatcher::handleKeyEvent(const QKeyEvent &event)
{
    if (event.key() == Qt::Key_Escape) {
        if (m_onCancel) m_onCancel();
        return;
    }
    if (isModifierKey(event.key())) return;
    const QStringList names = hotkeyKeyNames(event);
    if (!names.isEmpty()) {
        const HotkeyModifiers modifiers = HotkeyModifiers::fromEventFlags(event.modifiers());
        if (!modifiers.isEmpty() || keyStandsAlone(names.first())) {
            if (m_onCapture) m_onCapture(names.first(), modifiers);
            return;
        }
    }
    QApplication::beep();
    emit refused();
}
