#pragma once
#include "switcher/WindowPeekEnums.h"

#include <QLineEdit>
#include <functional>

// The switcher's search field: carries the query both ways, mirrors its
// keyboard focus into a flag, and turns Return and the Up and Down arrows
// typed in it into switcher commands. It filters nothing itself.
class WindowPeekSearchField : public QLineEdit {
    Q_OBJECT
public:
    explicit WindowPeekSearchField(QWidget *parent = nullptr);

    std::function<void(const QString &)> onText;
    std::function<void(bool)> onFocused;
    std::function<void()> onSubmit;
    std::function<void(WindowPeekNavDirection)> onMove;

    // Each rebuild of the panel: the field shows `text` unless it already
    // does, and takes or gives up the keyboard focus after the update.
    void showState(const QString &text, bool focused);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_wantsFocus = false;
};
