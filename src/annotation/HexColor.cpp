/*
 * Converts between colour components and hex text. Formatting accepts numbers outside the range,
 * while parsing returns nothing for text that does not fit the grammar.
 */
#include "annotation/HexColor.h"

#include <algorithm>
#include <cmath>

QString hexColorString(double r, double g, double b)
{
    auto byte = [](double c) {
        const double v = std::round(c * 255);  // halves away from zero
        // NaN is replaced first, because clamping would not remove it and converting it to int is
        // undefined.
        return static_cast<int>(std::clamp(std::isnan(v) ? 0.0 : v, 0.0, 255.0));
    };
    return QString::asprintf("#%02X%02X%02X", byte(r), byte(g), byte(b));
}

std::optional<HexRGB> parseHexColor(const QString &text)
{
    QString s = text.trimmed().toUpper();
    if (s.startsWith(QLatin1Char('#'))) s.remove(0, 1);
    // Counted before a sign is removed, so the sign takes one of the six places: "+0FF00" reads as
    // 00FF00.
    if (s.size() != 6) return std::nullopt;
    // The integer grammar also admits a leading "+", and "-" for a zero value.
    QString digits = s;
    bool negative = false;
    if (digits.startsWith(QLatin1Char('+'))) digits.remove(0, 1);
    else if (digits.startsWith(QLatin1Char('-'))) {
        digits.remove(0, 1);
        negative = true;
    }
    if (digits.isEmpty()) return std::nullopt;
    // Checked by hand because toUInt in base 16 would also take a "0X" prefix.
    for (QChar c : digits)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return std::nullopt;
    bool ok = false;
    const uint v = digits.toUInt(&ok, 16);
    if (!ok || (negative && v != 0)) return std::nullopt;
    return HexRGB{((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0};
}
