/*
 * Reads one typed field from a JSON object and reports whether it was missing, fitting or of
 * another type. Each reader tests presence first, then type, and writes `out` only on success, so
 * a caller's default survives the other two results.
 */
#pragma once
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// Strict readers for stored records: a present key of the wrong type is an
// error, so a damaged record is never half read.
namespace jsonfields {

// Absence is kept apart from a wrong type so that the caller can decide: DisplayLayoutMemory
// refuses a missing "layouts" but accepts a missing "lastSetupID".
enum class Read { absent, ok, wrongType };

inline Read number(const QJsonObject &o, const QString &key, double &out)
{
    if (!o.contains(key)) return Read::absent;
    const QJsonValue v = o.value(key);
    if (!v.isDouble()) return Read::wrongType;
    out = v.toDouble();
    return Read::ok;
}

inline Read boolean(const QJsonObject &o, const QString &key, bool &out)
{
    if (!o.contains(key)) return Read::absent;
    const QJsonValue v = o.value(key);
    if (!v.isBool()) return Read::wrongType;
    out = v.toBool();
    return Read::ok;
}

inline Read string(const QJsonObject &o, const QString &key, QString &out)
{
    if (!o.contains(key)) return Read::absent;
    const QJsonValue v = o.value(key);
    // A key that holds null is present, so it ends here as wrongType; an empty string passes.
    if (!v.isString()) return Read::wrongType;
    out = v.toString();
    return Read::ok;
}

inline Read array(const QJsonObject &o, const QString &key, QJsonArray &out)
{
    if (!o.contains(key)) return Read::absent;
    const QJsonValue v = o.value(key);
    if (!v.isArray()) return Read::wrongType;
    out = v.toArray();
    return Read::ok;
}

inline Read object(const QJsonObject &o, const QString &key, QJsonObject &out)
{
    if (!o.contains(key)) return Read::absent;
    const QJsonValue v = o.value(key);
    if (!v.isObject()) return Read::wrongType;
    out = v.toObject();
    return Read::ok;
}

}  // namespace jsonfields
