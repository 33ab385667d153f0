/*
 * Turns a counter's index into its text and maps the styles to and from their raw strings. Reading
 * goes through counterStyleFromRaw, which searches with rawValue, so each string is spelled in one
 * place.
 */
#include "annotation/CounterStyle.h"

QString rawValue(CounterStyle style)
{
    switch (style) {
    case CounterStyle::arabic: return QStringLiteral("arabic");
    case CounterStyle::letters: return QStringLiteral("letters");
    case CounterStyle::roman: return QStringLiteral("roman");
    }
    return {};
}

std::optional<CounterStyle> counterStyleFromRaw(const QString &raw)
{
    for (CounterStyle s : kAllCounterStyles)
        if (rawValue(s) == raw) return s;
    return std::nullopt;
}

QString label(CounterStyle style, qint64 index)
{
    qint64 n = index < 1 ? 1 : index;
    switch (style) {
    case CounterStyle::arabic: return QString::number(n);
    case CounterStyle::letters: {
        QString text;
        // Base 26 without a zero digit, hence n - 1: 28 gives 27 % 26 = 1, "B", then n = 27 / 26 =
        // 1 puts "A" in front, making "AB".
        for (;;) {
            text.prepend(QChar(u'A' + char16_t((n - 1) % 26)));
            if (n <= 26) break;
            n = (n - 1) / 26;
        }
        return text;
    }
    case CounterStyle::roman: return romanNumeral(n);
    }
    return {};
}

QString romanNumeral(qint64 n)
{
    static const std::pair<int, const char *> table[] = {
        {1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
        {40, "XL"}, {10, "X"}, {9, "IX"}, {5, "V"}, {4, "IV"}, {1, "I"}};
    qint64 rest = std::clamp<qint64>(n, 1, 3999);
    QString out;
    // Largest value first, with the subtractive pairs as entries of their own: 1994 becomes M, CM,
    // XC, IV.
    for (const auto &[value, symbol] : table) {
        while (rest >= value) {
            out += QLatin1String(symbol);
            rest -= value;
        }
    }
    return out;
}

QJsonValue toJson(CounterStyle style) { return rawValue(style); }

Decoded<CounterStyle> counterStyleFromJson(const QJsonValue &value, const QStringList &path)
{
    return decodeRawString<CounterStyle>(value, path, counterStyleFromRaw);
}
