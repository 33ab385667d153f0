/*
 * Turns a swatch colour into its name, components or JSON, and reads it back from a name or JSON.
 * What is stored is the text from rawValue, and reading searches for that same text by calling
 * rawValue again, so both directions share one table.
 */
#include "annotation/AnnotationColor.h"

QString rawValue(AnnotationColor color)
{
    // There is no default branch, so a compiler that warns about unhandled enumerators will point
    // at a newly added colour. The empty string below is returned only for a value with no case.
    switch (color) {
    case AnnotationColor::accentRed: return QStringLiteral("accentRed");
    case AnnotationColor::accentOrange: return QStringLiteral("accentOrange");
    case AnnotationColor::accentYellow: return QStringLiteral("accentYellow");
    case AnnotationColor::accentGreen: return QStringLiteral("accentGreen");
    case AnnotationColor::accentBlue: return QStringLiteral("accentBlue");
    case AnnotationColor::accentPurple: return QStringLiteral("accentPurple");
    case AnnotationColor::white: return QStringLiteral("white");
    case AnnotationColor::black: return QStringLiteral("black");
    }
    return {};
}

std::optional<AnnotationColor> annotationColorFromRaw(const QString &raw)
{
    // The comparison is exact: "accentRed" is found, "AccentRed" gives nullopt. A colour left out
    // of kAllAnnotationColors could be written but not read back.
    for (AnnotationColor c : kAllAnnotationColors)
        if (rawValue(c) == raw) return c;
    return std::nullopt;
}

RGBAColor rgba(AnnotationColor color)
{
    switch (color) {
    case AnnotationColor::accentRed: return {0.92, 0.25, 0.25, 1};
    case AnnotationColor::accentOrange: return {0.95, 0.55, 0.15, 1};
    case AnnotationColor::accentYellow: return {0.95, 0.80, 0.15, 1};
    case AnnotationColor::accentGreen: return {0.20, 0.75, 0.40, 1};
    case AnnotationColor::accentBlue: return {0.106, 0.435, 0.91, 1};
    case AnnotationColor::accentPurple: return {0.55, 0.30, 0.85, 1};
    case AnnotationColor::white: return {1, 1, 1, 1};
    case AnnotationColor::black: return {0.07, 0.08, 0.10, 1};
    }
    return {};
}

QJsonValue toJson(AnnotationColor color) { return rawValue(color); }

Decoded<AnnotationColor> annotationColorFromJson(const QJsonValue &value, const QStringList &path)
{
    return decodeRawString<AnnotationColor>(value, path, annotationColorFromRaw);
}
