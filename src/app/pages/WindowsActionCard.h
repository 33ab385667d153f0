#pragma once
#include "app/look/ThemeSettings.h"
#include "windows/WindowSnapAction.h"

#include <QFrame>
#include <QString>
#include <vector>

class AppState;
class QPushButton;

// A card of the Windows page's snap actions: the group's title and what it
// does over a button per action, two to a row. Each button names its
// shortcut and moves the window the page names.
class WindowsActionCard : public QFrame {
    Q_OBJECT
public:
    struct Group {
        QString title;
        QString description;
        std::vector<WindowSnapAction> actions;
    };

    WindowsActionCard(AppState &state, const Group &group, const ThemeSettings &theme, QWidget *parent = nullptr);

private:
    QPushButton *actionButton(WindowSnapAction action);
    void perform(WindowSnapAction action);
    double scaled(double points) const { return points * m_theme.textScale; }

    AppState &m_state;
    ThemeSettings m_theme;
};
