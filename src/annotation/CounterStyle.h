#pragma once
#include "annotation/JsonDecoder.h"

#include <QJsonValue>
#include <array>
#include <optional>

// How counters number themselves.
enum class CounterStyle { arabic, letters, roman };

inline constexpr std::array<CounterStyle, 3> kAllCounterStyles = {CounterStyle::arabic, CounterStyle::letters,
                                                                   CounterStyle::roman};

QString rawValue(CounterStyle style);
std::optional<CounterStyle> counterStyleFromRaw(const QString &raw);

// The text a counter shows: indices below 1 count as 1; letters run A…Z,
// AA…; roman numerals stop at 3999.
QString label(CounterStyle style, qint64 index);
QString romanNumeral(qint64 n);

QJsonValue toJson(CounterStyle style);
Decoded<CounterStyle> counterStyleFromJson(const QJsonValue &value, const QStringList &path = {});
