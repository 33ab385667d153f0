/*
 * Builds JSON text piece by piece and reads whole numbers back under strict limits. quoted always
 * yields a complete literal, while number and wholeNumber return nothing for a value they can't
 * represent, so callers must check before using the result.
 */
#include "shared/JsonText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace jsontext {

QByteArray quoted(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 2);
    out.append('"');
    for (const char c : utf8) {
        // Where char is signed, bytes from 0x80 up are negative and would pass the "< 0x20" test,
        // breaking non-ASCII text.
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '/': out.append("\\/"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default:
            if (u < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", u);
                out.append(buf);
            } else {
                out.append(c);
            }
        }
    }
    out.append('"');
    return out;
}

std::optional<QByteArray> number(double value)
{
    if (!std::isfinite(value)) return std::nullopt;
    if (value == 0) return QByteArray("0");  // also turns -0 into 0
    char buf[64];
    // to_chars ignores the locale, so the decimal sign is always a point.
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    if (r.ec != std::errc()) return std::nullopt;
    return QByteArray(buf, static_cast<int>(r.ptr - buf));
}

QByteArray integer(long long value) { return QByteArray::number(value); }

std::optional<long long> wholeNumber(const QJsonValue &value, long long min, long long max)
{
    if (!value.isDouble()) return std::nullopt;
    const double d = value.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d) return std::nullopt;
    // Beyond ±2^63 the cast below would be undefined.
    if (d >= 9223372036854775808.0 || d < -9223372036854775808.0) return std::nullopt;
    // As a double, the largest long long rounds up to 2^63, so this test alone wouldn't protect
    // the cast.
    if (d < static_cast<double>(min) || d > static_cast<double>(max)) return std::nullopt;
    return static_cast<long long>(d);
}

}  // namespace jsontext
