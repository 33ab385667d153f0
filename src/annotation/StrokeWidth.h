#pragma once
#include "annotation/JsonDecoder.h"

#include <QJsonObject>
#include <array>
#include <optional>

// The three line widths; the raw value is the width in pixels.
enum class StrokeWidth { thin, medium, thick };

inline constexpr std::array<StrokeWidth, 3> kAllStrokeWidths = {StrokeWidth::thin, StrokeWidth::medium,
                                                                 StrokeWidth::thick};

double rawValue(StrokeWidth width);
// Exactly 2, 4 or 8 give a width; every other number none.
std::optional<StrokeWidth> strokeWidthFromRaw(double pixels);
QString caseName(StrokeWidth width);

// A one-key object such as {"medium": {}}, never the number.
QJsonObject toJson(StrokeWidth width);
Decoded<StrokeWidth> strokeWidthFromJson(const QJsonValue &value, const QStringList &path = {});
