#pragma once
#include <QColor>

// The application's palette as the editor draws with it (sRGB). The editor
// library sits below the application, so it keeps its own copy.
namespace EditorTheme {
inline QColor rgb(double r, double g, double b, double a = 1.0)
{
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}
inline QColor canvas() { return rgb(0.957, 0.965, 0.973); }
inline QColor surface() { return rgb(1, 1, 1); }
inline QColor surfaceAlt() { return rgb(0.933, 0.945, 0.961); }
inline QColor hairline() { return rgb(0.102, 0.137, 0.188, 0.12); }
inline QColor ink() { return rgb(0.071, 0.082, 0.102); }
inline QColor inkMuted() { return rgb(0.357, 0.396, 0.451); }
inline QColor accent() { return rgb(0.106, 0.435, 0.910); }
}  // namespace EditorTheme
