/*
 * Reads typed fields from one JSON object and turns a missing or mistyped one into a DecodingError
 * with the path to it. The typed readers fetch through value(), check the type and report through
 * fail(), so m_error is the shared state that ends all further reading. Since 0, false and empty
 * results also stand for failure, callers must check ok() before they use what they read.
 * decodeCaseName works without a decoder and returns its error directly.
 */
#include "annotation/JsonDecoder.h"

#include <cmath>

DecodingError typeMismatch(const QStringList &path, const QString &description)
{
    return DecodingError{DecodingError::Kind::typeMismatch, path, description};
}

DecodingError dataCorrupted(const QStringList &path, const QString &description)
{
    return DecodingError{DecodingError::Kind::dataCorrupted, path, description};
}

QString jsonTypeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("bool");
    case QJsonValue::Double: return QStringLiteral("a number");
    case QJsonValue::String: return QStringLiteral("a string");
    case QJsonValue::Array: return QStringLiteral("an array");
    case QJsonValue::Object: return QStringLiteral("a dictionary");
    case QJsonValue::Undefined: break;
    }
    // Reached for an undefined value, such as the result of looking up an absent key.
    return QStringLiteral("nothing");
}

JsonDecoder::JsonDecoder(const QJsonValue &value, QStringList path) : m_path(std::move(path))
{
    // A value that is not an object fails here already, leaving m_object empty, so later reads
    // return neutral values.
    if (!value.isObject())
        fail(typeMismatch(m_path, QStringLiteral("Expected to decode Dictionary but found %1 instead.")
                                      .arg(jsonTypeName(value))));
    else
        m_object = value.toObject();
}

void JsonDecoder::fail(DecodingError error)
{
    // Later errors are dropped, so the one reported is the first in reading order.
    if (!m_error) m_error = std::move(error);
}

QJsonValue JsonDecoder::value(const QString &key)
{
    if (!ok()) return {};
    const auto it = m_object.constFind(key);
    // Only an absent key counts as not found. An explicit null is returned like other values and
    // left to the typed readers to reject.
    if (it == m_object.constEnd()) {
        fail(DecodingError{DecodingError::Kind::keyNotFound, m_path + QStringList{key},
                           QStringLiteral("No value associated with key \"%1\".").arg(key)});
        return {};
    }
    return *it;
}

double JsonDecoder::number(const QString &key)
{
    const QJsonValue v = value(key);
    // Also true when an earlier field failed, so one bad field turns the following reads into 0.
    if (!ok()) return 0;
    if (!v.isDouble()) {
        fail(typeMismatch(m_path + QStringList{key},
                          QStringLiteral("Expected to decode Double but found %1 instead.").arg(jsonTypeName(v))));
        return 0;
    }
    return v.toDouble();
}

qint64 JsonDecoder::integer(const QString &key)
{
    const QJsonValue v = value(key);
    if (!ok()) return 0;
    // Gives 0 for a value that is not a number, which the isDouble check below rejects. The limit
    // there is 2^53, up to which a double represents whole numbers exactly: 3.0 passes, 3.5 and
    // 1e16 do not.
    const double d = v.toDouble();
    // JSON has one number type; an integer field takes only whole numbers
    // that an Int holds exactly.
    if (!v.isDouble() || std::trunc(d) != d || std::abs(d) > 9007199254740992.0) {
        fail(typeMismatch(m_path + QStringList{key},
                          v.isDouble() ? QStringLiteral("Parsed JSON number <%1> does not fit in Int.").arg(d)
                                       : QStringLiteral("Expected to decode Int but found %1 instead.").arg(jsonTypeName(v))));
        return 0;
    }
    // Cannot overflow, as the limit lies well within 64 bits.
    return static_cast<qint64>(d);
}

bool JsonDecoder::boolean(const QString &key)
{
    const QJsonValue v = value(key);
    if (!ok()) return false;
    // No conversion takes place: a 1 or the string "true" is a type mismatch.
    if (!v.isBool()) {
        fail(typeMismatch(m_path + QStringList{key},
                          QStringLiteral("Expected to decode Bool but found %1 instead.").arg(jsonTypeName(v))));
        return false;
    }
    return v.toBool();
}

QString JsonDecoder::string(const QString &key)
{
    const QJsonValue v = value(key);
    if (!ok()) return {};
    if (!v.isString()) {
        fail(typeMismatch(m_path + QStringList{key},
                          QStringLiteral("Expected to decode String but found %1 instead.").arg(jsonTypeName(v))));
        return {};
    }
    return v.toString();
}

QJsonArray JsonDecoder::array(const QString &key)
{
    const QJsonValue v = value(key);
    if (!ok()) return {};
    // Only the container is checked; the entries are left to the caller, as in decodeList.
    if (!v.isArray()) {
        fail(typeMismatch(m_path + QStringList{key},
                          QStringLiteral("Expected to decode Array but found %1 instead.").arg(jsonTypeName(v))));
        return {};
    }
    return v.toArray();
}

Decoded<QString> decodeCaseName(const QJsonValue &value, const QStringList &caseNames, const QStringList &path)
{
    if (!value.isObject())
        return std::unexpected(typeMismatch(path, QStringLiteral("Expected to decode Dictionary but found %1 instead.")
                                                      .arg(jsonTypeName(value))));
    const QJsonObject o = value.toObject();
    QString found;
    int count = 0;
    // Goes through all names instead of stopping at the first match, so that {"solid": {}, "none":
    // {}} counts 2 and is rejected. Unlisted keys do not affect the count.
    for (const QString &name : caseNames) {
        if (o.contains(name)) {
            found = name;
            ++count;
        }
    }
    if (count != 1) return std::unexpected(typeMismatch(path, kInvalidNumberOfKeys));
    // Even a case without fields needs an object as its value. The path gains the case name,
    // because the fault lies one level deeper.
    if (!o.value(found).isObject())
        return std::unexpected(typeMismatch(path + QStringList{found},
                                            QStringLiteral("Expected to decode Dictionary but found %1 instead.")
                                                .arg(jsonTypeName(o.value(found)))));
    return found;
}
