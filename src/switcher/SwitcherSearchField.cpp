#include "switcher/SwitcherSearchField.h"

#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

WindowPeekSearchField::WindowPeekSearchField(QWidget *parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("windowPeekSearchQuery"));
    setAccessibleName(QStringLiteral("windowPeekSearchField"));
    setPlaceholderText(QStringLiteral("Search windows…"));
    setClearButtonEnabled(false);
    // The field is edited only once asked for (Super+F, a click): the panel
    // coming to the front must not hand it the typing, which goes to the
    // switcher's own keys until then.
    setFocusPolicy(Qt::ClickFocus);
    QFont f = font();
    f.setPointSizeF(13);
    f.setWeight(QFont::Medium);
    setFont(f);
    setMinimumWidth(160);
    setMaximumWidth(280);
    setFixedHeight(28);
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (onText) onText(text);
    });
}

void WindowPeekSearchField::showState(const QString &text, bool focused)
{
    if (this->text() != text) setText(text);
    m_wantsFocus = focused;
    // After the rebuild that asked: a field not yet in a shown window is
    // left alone until a later update finds it there.
    QPointer<WindowPeekSearchField> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->window()->isVisible()) return;
        if (self->m_wantsFocus && !self->hasFocus()) self->setFocus(Qt::OtherFocusReason);
        else if (!self->m_wantsFocus && self->hasFocus()) self->window()->setFocus(Qt::OtherFocusReason);
    });
}

void WindowPeekSearchField::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (onSubmit) onSubmit();
        return;
    case Qt::Key_Up:
        if (onMove) onMove(WindowPeekNavDirection::up);
        return;
    case Qt::Key_Down:
        if (onMove) onMove(WindowPeekNavDirection::down);
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

void WindowPeekSearchField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // The window coming back gives the focus back where it was; only a move
    // into the field starts editing.
    if (event->reason() != Qt::ActiveWindowFocusReason && onFocused) onFocused(true);
}

void WindowPeekSearchField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // Losing the focus to another window (the grab, the window manager) is
    // no end of editing; only a move within the panel is.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason && onFocused)
        onFocused(false);
}
