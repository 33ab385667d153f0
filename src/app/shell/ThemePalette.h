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
