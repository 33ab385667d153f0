/*
 * Converts line widths to and from pixel numbers and JSON case names. Both reverse lookups walk
 * kAllStrokeWidths and compare against the forward function, so a width missing from that array
 * could be written but not read back.
 */
#include "annotation/StrokeWidth.h"

double rawValue(StrokeWidth width)
{
    switch (width) {
    case StrokeWidth::thin: return 2;
    case StrokeWidth::medium: return 4;
    case StrokeWidth::thick: return 8;
    }
    // Reached only by a value outside the enum, which then counts as medium.
    return 4;
}

std::optional<StrokeWidth> strokeWidthFromRaw(double pixels)
{
    // Exact comparison works because 2, 4 and 8 have exact double forms.
    for (StrokeWidth w : kAllStrokeWidths)
        if (rawValue(w) == pixels) return w;
    return std::nullopt;
}

QString caseName(StrokeWidth width)
{
    switch (width) {
    case StrokeWidth::thin: return QStringLiteral("thin");
    case StrokeWidth::medium: return QStringLiteral("medium");
    case StrokeWidth::thick: return QStringLiteral("thick");
    }
    return {};
}

QJsonObject toJson(StrokeWidth width) { return QJsonObject{{caseName(width), QJsonObject{}}}; }

Decoded<StrokeWidth> strokeWidthFromJson(const QJsonValue &value, const QStringList &path)
{
    QStringList names;
    for (StrokeWidth w : kAllStrokeWidths) names << caseName(w);
    const Decoded<QString> name = decodeCaseName(value, names, path);
    if (!name) return std::unexpected(name.error());
    // Whatever the case's object holds is ignored.
    for (StrokeWidth w : kAllStrokeWidths)
        if (caseName(w) == *name) return w;
    return std::unexpected(typeMismatch(path, kInvalidNumberOfKeys));
}
