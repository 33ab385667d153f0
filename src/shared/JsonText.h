#pragma once
#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <cstdint>
#include <optional>

// Pieces for writing JSON by hand where the key order or the byte form is
// part of the stored format (QJsonDocument sorts keys and never escapes "/").
namespace jsontext {

// The string as a JSON literal, quotes included: UTF-8, control characters
// escaped, and "/" written as "\/" like the other writers of our files.
QByteArray quoted(const QString &text);

// The shortest text that reads back as the same double; none for NaN and
// infinities, which JSON cannot hold.
std::optional<QByteArray> number(double value);
QByteArray integer(long long value);

// Reading helpers that accept only what a strict decoder accepts.
// A JSON number that is a whole value within [min, max].
std::optional<long long> wholeNumber(const QJsonValue &value, long long min, long long max);

}  // namespace jsontext
