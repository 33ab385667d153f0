/*
 * Defines the interface's colours as fixed sRGB fractions and derives the widget palette from
 * them. lightPalette() builds a fresh palette from the colour functions on each call, and
 * applyToApplication() installs it. A change to canvas, ink or another base colour therefore
 * reaches both custom-drawn views and standard widgets.
 */
#include "app/look/ThemePalette.h"

#include <QApplication>

namespace ThemePalette {
namespace {
QColor rgb(double r, double g, double b, double a = 1.0) { return QColor::fromRgbF(float(r), float(g), float(b), float(a)); }
}  // namespace

QColor canvas() { return rgb(0.957, 0.965, 0.973); }
QColor surface() { return rgb(1, 1, 1); }
QColor surfaceAlt() { return rgb(0.933, 0.945, 0.961); }
QColor hairline() { return rgb(0.102, 0.137, 0.188, 0.12); }
QColor ink() { return rgb(0.071, 0.082, 0.102); }
QColor inkMuted() { return rgb(0.357, 0.396, 0.451); }
QColor accent() { return rgb(0.106, 0.435, 0.910); }
QColor accentWash() { return rgb(0.910, 0.945, 0.988); }
QColor danger() { return rgb(0.851, 0.220, 0.220); }
// The values fill Shadow in order: colour, radius, vertical offset. Here that is black at 5%
// opacity, radius 3, moved down by 1.
Shadow shadowSoft() { return {rgb(0, 0, 0, 0.05), 3, 1}; }
Shadow shadowRaised() { return {rgb(0, 0, 0, 0.1), 6, 2}; }

QPalette lightPalette()
{
    // Built from the interface's colours rather than resolved against the
    // desktop's palette, so the result is the same under any theme.
    const QColor window = canvas();
    const QColor text = ink();
    const QColor muted = inkMuted();
    const QColor base = surface();
    const QColor button = surfaceAlt();
    // Disabled text is the muted colour at 60% opacity, so it takes on some of whatever lies
    // behind it.
    QColor disabledText = muted;
    disabledText.setAlphaF(0.6f);
    QPalette p;
    // The groups are filled separately because disabled widgets differ in text, base and
    // highlight; the other roles get the same colour in all three.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool off = group == QPalette::Disabled;
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, off ? disabledText : text);
        p.setColor(group, QPalette::Base, off ? window : base);
        p.setColor(group, QPalette::AlternateBase, button);
        p.setColor(group, QPalette::Text, off ? disabledText : text);
        p.setColor(group, QPalette::Button, button);
        p.setColor(group, QPalette::ButtonText, off ? disabledText : text);
        p.setColor(group, QPalette::BrightText, base);
        p.setColor(group, QPalette::PlaceholderText, muted);
        p.setColor(group, QPalette::ToolTipBase, base);
        p.setColor(group, QPalette::ToolTipText, text);
        p.setColor(group, QPalette::Highlight, off ? button.darker(110) : accent());
        p.setColor(group, QPalette::HighlightedText, off ? disabledText : base);
        p.setColor(group, QPalette::Link, accent());
        p.setColor(group, QPalette::LinkVisited, accent().darker(120));
        p.setColor(group, QPalette::Light, base);
        // The bevel shades scale the button colour's HSV value, which is 0.961. lighter(104) gives
        // about 0.999, just short of full, darker(125) about 0.769 and darker(150) about 0.641, so
        // Midlight, Mid and Dark keep their order from light to dark.
        p.setColor(group, QPalette::Midlight, button.lighter(104));
        p.setColor(group, QPalette::Mid, button.darker(125));
        p.setColor(group, QPalette::Dark, button.darker(150));
        p.setColor(group, QPalette::Shadow, QColor(0, 0, 0, 90));
    }
    return p;
}

// The comparison skips setPalette when the palette is already in place, which spares the widgets a
// needless round of palette change events.
void applyToApplication()
{
    // A palette set on the application outlives theme changes: Qt resolves
    // it against the desktop's new palette, and with every role set here
    // nothing of that shows.
    if (QApplication::palette() != lightPalette()) QApplication::setPalette(lightPalette());
}

}  // namespace ThemePalette
