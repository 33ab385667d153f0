#pragma once
#include <QColor>

// The fixed colours and shadows the interface draws with (sRGB).
namespace ThemePalette {

struct Shadow {
    QColor color;
    double radius = 0;
    double y = 0;  // the horizontal offset is always 0
};

QColor canvas();
QColor surface();
QColor surfaceAlt();
QColor hairline();
QColor ink();
QColor inkMuted();
QColor accent();
QColor accentWash();
QColor danger();
Shadow shadowSoft();
Shadow shadowRaised();

}  // namespace ThemePalette

#include <QPalette>

namespace ThemePalette {

// The standard widgets' palette in the interface's one light look: every
// role of every colour group is set, so nothing of a desktop theme's palette
// (a dark one included) shows through.
QPalette lightPalette();

// Makes the light palette the application's, for every window and the
// standard widgets, dialogs and menus in them. Windows that draw their own
// colours (overlays, panels) are unaffected. Safe to call more than once.
void applyToApplication();

}  // namespace ThemePalette
