#pragma once
#include "app/pages/WindowsPageSection.h"

// The Layouts page's "Put my windows back": the switch that restores the
// arrangement saved for a set of monitors when they change, and the buttons
// that save and restore it by hand. What it says rests on the monitors
// connected when it was built.
class WindowsDisplayLayoutSection : public WindowsPageSection {
    Q_OBJECT
public:
    WindowsDisplayLayoutSection(AppState &state, const ThemeSettings &theme, QWidget *parent = nullptr);

    // Saves where the windows are on the monitors connected now.
    void rememberArrangement();
    // Moves the windows back where they were saved for these monitors; the
    // outcome is told as a notice.
    void putWindowsBackNow();
};
