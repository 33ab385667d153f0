#pragma once
#include <QObject>

// Announces that the theme settings were saved; pages that follow them load
// the settings again.
class ThemeNotifier : public QObject {
    Q_OBJECT
public:
    static ThemeNotifier &shared();
    void post() { emit changed(); }
signals:
    void changed();
};
