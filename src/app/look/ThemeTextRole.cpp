/*
 * Maps each text role to a size, weight, spacing and font family, and turns that style into a
 * QFont for a given text scale. The table in themeTextStyle() is the single source, so a change
 * there reaches every font made by themeFont().
 */
#include "app/look/ThemeTextRole.h"

#include <QFontDatabase>
#include <QWidget>

ThemeTextStyle themeTextStyle(ThemeTextRole role)
{
    using R = ThemeTextRole;
    switch (role) {
    case R::pageTitle: return {30, QFont::Bold, false, -0.6};
    case R::body: return {15, QFont::Normal, false, -0.1};
    case R::cardTitle: return {15, QFont::DemiBold, false, -0.1};
    case R::sectionTitle: return {14, QFont::DemiBold, false, 0};
    case R::bodySmall: return {14, QFont::Normal, false, 0};
    case R::caption: return {13, QFont::Normal, false, 0};
    case R::footnote: return {12, QFont::Normal, false, 0.1};
    case R::label: return {14, QFont::Medium, false, 0};
    case R::mono: return {12, QFont::Medium, true, 0};
    }
    // Reached only by a value outside the enum. Leaving out a default case lets the compiler warn
    // when a new role has no entry.
    return {};
}

QFont themeFont(ThemeTextRole role, double textScale)
{
    const ThemeTextStyle style = themeTextStyle(role);
    QFont font = style.monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                                  : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Only the size follows the scale: at 1.3 a page title grows from 30 to 39 points while its
    // tracking stays at -0.6.
    font.setPointSizeF(style.baseSize * textScale);
    font.setWeight(style.weight);
    font.setLetterSpacing(QFont::AbsoluteSpacing, style.tracking);
    return font;
}

void applyThemeFont(QWidget &widget, ThemeTextRole role, double textScale) { widget.setFont(themeFont(role, textScale)); }
