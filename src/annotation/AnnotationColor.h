/*
 * Declares the fixed palette for annotations, with each colour's conversions to and from its
 * stored name and JSON.
 */
#pragma once
#include "annotation/AnnotationPrimitives.h"

#include <QJsonValue>
#include <array>
#include <optional>

// The eight swatch colours.
enum class AnnotationColor { accentRed, accentOrange, accentYellow, accentGreen, accentBlue, accentPurple, white, black };

// Reading a name searches this list, so a new enumerator must be added here too. Raising the size
// alone would fill the extra slot with accentRed, the enumerator of value 0.
inline constexpr std::array<AnnotationColor, 8> kAllAnnotationColors = {
    AnnotationColor::accentRed, AnnotationColor::accentOrange, AnnotationColor::accentYellow,
    AnnotationColor::accentGreen, AnnotationColor::accentBlue, AnnotationColor::accentPurple,
    AnnotationColor::white, AnnotationColor::black};

QString rawValue(AnnotationColor color);
std::optional<AnnotationColor> annotationColorFromRaw(const QString &raw);
// The swatch's components, always at opacity 1.
RGBAColor rgba(AnnotationColor color);

QJsonValue toJson(AnnotationColor color);
Decoded<AnnotationColor> annotationColorFromJson(const QJsonValue &value, const QStringList &path = {});
