#pragma once
#include <QFont>
#include <array>

class QWidget;

// The nine text roles of the type scale.
enum class ThemeTextRole { pageTitle, body, cardTitle, sectionTitle, bodySmall, caption, footnote, label, mono };

inline constexpr std::array<ThemeTextRole, 9> kAllThemeTextRoles = {
    ThemeTextRole::pageTitle, ThemeTextRole::body,     ThemeTextRole::cardTitle,
    ThemeTextRole::sectionTitle, ThemeTextRole::bodySmall, ThemeTextRole::caption,
    ThemeTextRole::footnote, ThemeTextRole::label,     ThemeTextRole::mono};

struct ThemeTextStyle {
    double baseSize = 0;  // points before scaling
    QFont::Weight weight = QFont::Normal;
    bool monospaced = false;
    double tracking = 0;  // points, never scaled
};

ThemeTextStyle themeTextStyle(ThemeTextRole role);
// The system font of the role at its base size times the text scale, with
// the role's weight, design and tracking.
QFont themeFont(ThemeTextRole role, double textScale);
// Gives the widget that font.
void applyThemeFont(QWidget &widget, ThemeTextRole role, double textScale);
