/*
 * Converts one history entry to JSON text and back, and does the same for the dates inside it.
 * Writing builds the text by hand, so key order and indentation are fixed here; reading starts
 * from a parsed QJsonObject and checks the form of each value before converting it. Both
 * directions are all or nothing: a value that can't be written, or one that is malformed, gives no
 * result rather than a partial entry. Dates are written in UTC, but any numeric offset is accepted
 * when read.
 */
#include "history/HistoryItem.h"

#include "shared/JsonText.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>
#include <climits>

namespace {

// Shared by every reader so the patterns are compiled once.
const QRegularExpression &dateForm()
{
    // Groups 1 to 6 are the date and time fields and group 7 the zone; historyDateFromText reads
    // them by these numbers. Fractions of a second don't match, so such a date is refused.
    static const QRegularExpression re(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(Z|[+-]\\d{2}:\\d{2})$"));
    return re;
}

const QRegularExpression &uuidForm()
{
    // Checked before QUuid::fromString, which also takes a braced form and answers malformed text
    // with a null id instead of an error.
    static const QRegularExpression re(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    return re;
}

// False only when the key holds something other than a string. A missing or null key succeeds and
// leaves `out` as it was, so callers pass an empty optional.
bool optionalString(const QJsonObject &o, const QString &key, std::optional<QString> &out)
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull()) return true;
    if (!v.isString()) return false;
    out = v.toString();
    return true;
}

bool optionalInt(const QJsonObject &o, const QString &key, std::optional<int> &out)
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull()) return true;
    // The limits are those of int, so the cast below loses nothing. Negative numbers are accepted.
    const auto n = jsontext::wholeNumber(v, INT_MIN, INT_MAX);
    if (!n) return false;
    out = static_cast<int>(*n);
    return true;
}

}  // namespace

// Fractions of a second are dropped, so an item whose createdAt has milliseconds does not compare
// equal to itself after being written and read back.
QByteArray historyDateText(const QDateTime &date)
{
    // Whole seconds, rounded down also before 1970.
    const qint64 ms = date.toMSecsSinceEpoch();
    // Plain division rounds towards zero and would turn -1 ms into second 0. Here -1 gives -(1000
    // / 1000) = -1, -1000 gives -(1999 / 1000) = -1 and -1001 gives -2.
    const qint64 secs = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")).toLatin1();
}

std::optional<QDateTime> historyDateFromText(const QString &text)
{
    const auto m = dateForm().match(text);
    if (!m.hasMatch()) return std::nullopt;
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // The pattern checks only digits, so impossible values are caught here: 30 February, or hour
    // 24.
    if (!day.isValid() || !time.isValid()) return std::nullopt;
    const QString zone = m.captured(7);
    int offset = 0;
    if (zone != QLatin1String("Z")) {
        const int h = zone.mid(1, 2).toInt(), min = zone.mid(4, 2).toInt();
        if (h > 23 || min > 59) return std::nullopt;
        // Seconds east of UTC. "+05:30" gives (5 * 60 + 30) * 60 = 19800, and "-02:00" gives
        // -7200, so 09:30:05-02:00 becomes 11:30:05 UTC.
        offset = (h * 60 + min) * 60 * (zone.startsWith(QLatin1Char('-')) ? -1 : 1);
    }
    return QDateTime(day, time, Qt::OffsetFromUTC, offset).toUTC();
}

// The opening brace is not indented because the caller has already placed it. With an indent of 4,
// keys stand at 6 spaces and the closing brace at 4. The sort order is simply the order of the
// calls below, so a new key has to be put in its alphabetical place.
std::optional<QByteArray> HistoryItem::toJson(int indent) const
{
    const QByteArray outer(indent, ' ');
    const QByteArray inner(indent + 2, ' ');
    QList<QByteArray> lines;
    const auto line = [&](const char *key, const QByteArray &value) {
        lines.append(inner + '"' + key + "\" : " + value);
    };
    // Keys in sorted order.
    line("createdAt", jsontext::quoted(QString::fromLatin1(historyDateText(createdAt))));
    if (durationSeconds) {
        const auto n = jsontext::number(*durationSeconds);
        // One unwritable number fails the item, and HistoryStore::encode then gives up on the
        // whole file.
        if (!n) return std::nullopt;
        line("durationSeconds", *n);
    }
    line("fileName", jsontext::quoted(fileName));
    if (fileURL) line("fileURL", jsontext::quoted(QUrl::fromLocalFile(*fileURL).toString(QUrl::FullyEncoded)));
    line("id", jsontext::quoted(id.toString(QUuid::WithoutBraces).toUpper()));
    line("kind", jsontext::quoted(rawValue(kind)));
    if (pixelHeight) line("pixelHeight", jsontext::integer(*pixelHeight));
    if (pixelWidth) line("pixelWidth", jsontext::integer(*pixelWidth));
    if (sourceFileName) line("sourceFileName", jsontext::quoted(*sourceFileName));
    return "{\n" + lines.join(",\n") + '\n' + outer + '}';
}

std::optional<HistoryItem> HistoryItem::fromJson(const QJsonObject &o)
{
    HistoryItem item;
    const QJsonValue created = o.value(QLatin1String("createdAt"));
    const QJsonValue name = o.value(QLatin1String("fileName"));
    const QJsonValue id = o.value(QLatin1String("id"));
    const QJsonValue kind = o.value(QLatin1String("kind"));
    // A missing key yields an undefined value, which is not a string either, so this one test
    // covers both absent and mistyped keys.
    if (!created.isString() || !name.isString() || !id.isString() || !kind.isString()) return std::nullopt;

    const auto date = historyDateFromText(created.toString());
    if (!date) return std::nullopt;
    item.createdAt = *date;
    item.fileName = name.toString();
    if (!uuidForm().match(id.toString()).hasMatch()) return std::nullopt;
    item.id = QUuid::fromString(id.toString());
    const auto k = captureKindFromRaw(kind.toString());
    if (!k) return std::nullopt;
    item.kind = *k;

    std::optional<QString> url;
    if (!optionalString(o, QStringLiteral("fileURL"), url)) return std::nullopt;
    if (url) {
        // Only an absolute file URL names a file we can look after.
        const QUrl parsed(*url, QUrl::StrictMode);
        if (!parsed.isValid() || !parsed.isLocalFile()) return std::nullopt;
        const QString path = parsed.toLocalFile();
        if (!QDir::isAbsolutePath(path)) return std::nullopt;
        item.fileURL = path;
    }
    // These fill the item directly. A failure halfway leaves some fields set, which does no harm
    // because the item is then dropped.
    if (!optionalInt(o, QStringLiteral("pixelWidth"), item.pixelWidth)
        || !optionalInt(o, QStringLiteral("pixelHeight"), item.pixelHeight)
        || !optionalString(o, QStringLiteral("sourceFileName"), item.sourceFileName))
        return std::nullopt;
    const QJsonValue duration = o.value(QLatin1String("durationSeconds"));
    if (!duration.isUndefined() && !duration.isNull()) {
        if (!duration.isDouble()) return std::nullopt;
        item.durationSeconds = duration.toDouble();
    }
    return item;
}
