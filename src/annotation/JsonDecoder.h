#pragma once
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <expected>
#include <optional>

// Why a JSON value could not be decoded into one of the annotation types:
// the kind of failure, the chain of keys leading to the offending value and a
// readable description.
struct DecodingError {
    enum class Kind { keyNotFound, typeMismatch, dataCorrupted };
    Kind kind = Kind::dataCorrupted;
    QStringList codingPath;
    QString description;

    bool operator==(const DecodingError &) const = default;
};

template <class T>
using Decoded = std::expected<T, DecodingError>;

DecodingError typeMismatch(const QStringList &path, const QString &description);
DecodingError dataCorrupted(const QStringList &path, const QString &description);
QString jsonTypeName(const QJsonValue &value);

inline const QString kInvalidNumberOfKeys = QStringLiteral("Invalid number of keys found, expected one.");

// Reads the fields of one JSON object. Every field is required; the first
// failure is kept and later reads return neutral values, so a decoder reads
// all its fields and checks ok() once at the end.
class JsonDecoder {
public:
    JsonDecoder(const QJsonValue &value, QStringList path);

    bool ok() const { return !m_error.has_value(); }
    const DecodingError &error() const { return *m_error; }
    const QStringList &path() const { return m_path; }
    const QJsonObject &object() const { return m_object; }
    void fail(DecodingError error);

    QJsonValue value(const QString &key);
    double number(const QString &key);
    qint64 integer(const QString &key);
    bool boolean(const QString &key);
    QString string(const QString &key);
    QJsonArray array(const QString &key);

    // Decodes the value under `key` with T::fromJson(value, path).
    template <class T>
    T decode(const QString &key)
    {
        const QJsonValue v = value(key);
        if (!ok()) return T{};
        Decoded<T> r = T::fromJson(v, m_path + QStringList{key});
        if (!r) {
            fail(r.error());
            return T{};
        }
        return *r;
    }

    // Decodes every entry of the array under `key` with T::fromJson.
    template <class T>
    QList<T> decodeList(const QString &key)
    {
        const QJsonArray a = array(key);
        QList<T> out;
        for (qsizetype i = 0; ok() && i < a.size(); ++i) {
            Decoded<T> r = T::fromJson(a.at(i), m_path + QStringList{key, QStringLiteral("Index %1").arg(i)});
            if (!r) fail(r.error());
            else out.append(*r);
        }
        return out;
    }

    // A string field that must be one of the raw values known to `fromRaw`.
    template <class E, class F>
    E rawEnum(const QString &key, F fromRaw)
    {
        const QString s = string(key);
        if (!ok()) return E{};
        const std::optional<E> e = fromRaw(s);
        if (!e) {
            fail(dataCorrupted(m_path + QStringList{key},
                               QStringLiteral("Cannot initialize from invalid String value %1").arg(s)));
            return E{};
        }
        return *e;
    }

private:
    QJsonObject m_object;
    QStringList m_path;
    std::optional<DecodingError> m_error;
};

// A one-key object naming an enumeration case ({"medium": {}}): only keys
// listed in `caseNames` count, and exactly one of them must be present.
Decoded<QString> decodeCaseName(const QJsonValue &value, const QStringList &caseNames, const QStringList &path);

// Decodes a JSON string as a raw value.
template <class E, class F>
Decoded<E> decodeRawString(const QJsonValue &value, const QStringList &path, F fromRaw)
{
    if (!value.isString())
        return std::unexpected(typeMismatch(path, QStringLiteral("Expected to decode String but found %1 instead.")
                                                      .arg(jsonTypeName(value))));
    const std::optional<E> e = fromRaw(value.toString());
    if (!e)
        return std::unexpected(dataCorrupted(path, QStringLiteral("Cannot initialize from invalid String value %1")
                                                       .arg(value.toString())));
    return *e;
}
