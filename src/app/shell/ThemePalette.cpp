/*
 * Builds each colour on demand from sRGB fractions between 0 and 1, opaque unless an alpha is
 * given. A shadow pairs translucent black with a radius and a vertical offset.
 */
#include "app/shell/ThemePalette.h"

namespace ThemePalette {
namespace {
QColor rgb(double r, double g, double b, double a = 1.0) { return QColor::fromRgbF(float(r), float(g), float(b), float(a)); }
}  // namespace

QColor canvas() { return rgb(0.957, 0.965, 0.973); }
QColor surface() { return rgb(1, 1, 1); }
QColor surfaceAlt() { return rgb(0.933, 0.945, 0.961); }
// At 12 % opacity the line takes on the tone of whatever it is drawn over.
QColor hairline() { return rgb(0.102, 0.137, 0.188, 0.12); }
QColor ink() { return rgb(0.071, 0.082, 0.102); }
QColor inkMuted() { return rgb(0.357, 0.396, 0.451); }
QColor accent() { return rgb(0.106, 0.435, 0.910); }
QColor accentWash() { return rgb(0.910, 0.945, 0.988); }
QColor danger() { return rgb(0.851, 0.220, 0.220); }
Shadow shadowSoft() { return {rgb(0, 0, 0, 0.05), 3, 1}; }
Shadow shadowRaised() { return {rgb(0, 0, 0, 0.1), 6, 2}; }

}  // namespace ThemePalette
