#pragma once
#include "app/pages/WindowsPageSection.h"

class QLabel;
class QPushButton;
struct WindowPeekPreferences;

// The Windows page's switcher section: the switcher's settings, each written
// back through the coordinator the moment it changes.
class WindowsSwitcherSection : public WindowsPageSection {
    Q_OBJECT
public:
    WindowsSwitcherSection(AppState &state, const ThemeSettings &theme, QWidget *parent = nullptr);

private:
    // Changes one field of the coordinator's current record.
    void writeSwitcherPreference(const std::function<void(WindowPeekPreferences &)> &change);
    QWidget *compactStepper(int threshold);
    // A step of the compact-list threshold: 0 (never) … 40, stored at once.
    void stepCompact(int delta);
    void showCompact(int threshold);

    QLabel *m_compactValue = nullptr;
    QPushButton *m_compactDown = nullptr;
    QPushButton *m_compactUp = nullptr;
};
