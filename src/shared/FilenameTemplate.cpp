/*
 * Turns a file-name pattern into a name and works out related name parts. expand replaces the
 * brace tokens one after another in a copy of the pattern, with zeroPadded shaping the date and
 * time numbers and fileExtension supplying {ext}. Its result keeps characters such as "/" or ":",
 * which sanitizedFileName replaces as a separate step. editedBaseName works on a source path
 * instead, and the JSON pair stores just the pattern.
 */
#include "shared/FilenameTemplate.h"

#include <QFileInfo>

// The width counts digits, not the minus sign: -5 at width 3 gives "-005". No value counts as 0,
// and a number longer than the width is kept whole.
QString FilenameTemplate::zeroPadded(std::optional<long long> value, int width)
{
    const long long v = value.value_or(0);
    QString text = QString::number(v < 0 ? -v : v);
    if (text.size() < width) text = QString(width - text.size(), QLatin1Char('0')) + text;
    return v < 0 ? QLatin1Char('-') + text : text;
}

QString FilenameTemplate::fileExtension(const QString &pattern)
{
    // Without a dot, split would return the whole pattern, and a short one such as "photo" would
    // pass as an extension.
    if (!pattern.contains(QLatin1Char('.'))) return QStringLiteral("png");
    const QString last = pattern.split(QLatin1Char('.')).last();
    // "shot.jpeg" gives "jpeg", while "shot.{ext}" falls back to png because its last part holds a
    // brace.
    if (last.size() < 1 || last.size() > 5 || last.contains(QLatin1Char('{'))) return QStringLiteral("png");
    for (QChar ch : last)
        if (!ch.isLetterOrNumber()) return QStringLiteral("png");
    return last;
}

QString FilenameTemplate::expand(const QString &pattern, const QDateTime &moment, const std::optional<StillTokenValues> &still)
{
    // A moment in UTC is named by the local clock, so near midnight even the date can differ.
    const QDateTime local = moment.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    QString out = pattern;
    // Matching is case-sensitive, which keeps {MM} (month) apart from {mm} (minute). Unknown
    // tokens stay in the name as typed.
    out.replace(QStringLiteral("{yyyy}"), zeroPadded(d.year(), 4));
    out.replace(QStringLiteral("{yy}"), zeroPadded(d.year() % 100, 2));
    out.replace(QStringLiteral("{MM}"), zeroPadded(d.month(), 2));
    out.replace(QStringLiteral("{dd}"), zeroPadded(d.day(), 2));
    out.replace(QStringLiteral("{HH}"), zeroPadded(t.hour(), 2));
    out.replace(QStringLiteral("{mm}"), zeroPadded(t.minute(), 2));
    out.replace(QStringLiteral("{ss}"), zeroPadded(t.second(), 2));
    out.replace(QStringLiteral("{HHmmss}"), zeroPadded(t.hour(), 2) + zeroPadded(t.minute(), 2) + zeroPadded(t.second(), 2));
    out.replace(QStringLiteral("{mode}"), still ? rawValue(still->mode) : QStringLiteral("capture"));
    out.replace(QStringLiteral("{Mode}"), still ? displayName(still->mode) : QStringLiteral("Capture"));
    out.replace(QStringLiteral("{w}"), still ? QString::number(still->width) : QString());
    out.replace(QStringLiteral("{h}"), still ? QString::number(still->height) : QString());
    out.replace(QStringLiteral("{wxh}"), still ? QString::number(still->width) + QLatin1Char('x') + QString::number(still->height) : QString());
    out.replace(QStringLiteral("{index}"), QString());
    // Read from the pattern, not from out, so replaced values can't change the extension.
    out.replace(QStringLiteral("{ext}"), fileExtension(pattern));
    return out;
}

QString FilenameTemplate::sanitizedFileName(const QString &name)
{
    static const QString separators = QStringLiteral("/\\:?%*|\"<>\n\r\t");
    QString out;
    out.reserve(name.size());
    // Replacing comes before collapsing, so "a/:b" becomes "a--b" and then "a-b". A name made of
    // separators alone ends up empty and gets the fixed name below.
    for (QChar ch : name) out += separators.contains(ch) ? QLatin1Char('-') : ch;
    while (out.contains(QStringLiteral("--"))) out.replace(QStringLiteral("--"), QStringLiteral("-"));
    out = out.trimmed();
    while (out.startsWith(QLatin1Char('-'))) out.remove(0, 1);
    while (out.endsWith(QLatin1Char('-'))) out.chop(1);
    if (out.isEmpty()) return QStringLiteral("Vellumark-capture.png");
    return out;
}

QString FilenameTemplate::editedBaseName(const std::optional<QString> &sourcePath, const QString &fallback)
{
    if (!sourcePath) return fallback;
    QString stem = QFileInfo(*sourcePath).completeBaseName();
    const QString fileName = QFileInfo(*sourcePath).fileName();
    // The stem is the name without its last extension only.
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A leading dot doesn't count as the start of an extension: ".hidden" stays whole.
    stem = dot > 0 ? fileName.left(dot) : fileName;
    static const QString marker = QStringLiteral("-edited-");
    // Peels numbered markers off the end one by one: "clip-edited-1-edited-2" becomes
    // "clip-edited-1", then "clip". A marker followed by nothing or by anything but digits stays
    // and ends the loop.
    for (;;) {
        const int at = stem.lastIndexOf(marker);
        if (at < 0) break;
        const QString rest = stem.mid(at + marker.size());
        if (rest.isEmpty()) break;
        bool digits = true;
        for (QChar ch : rest) digits = digits && ch.isDigit();
        if (!digits) break;
        stem = stem.left(at);
    }
    // Empty when the path has no file name or the name was just a marker.
    return stem.isEmpty() ? fallback : stem;
}

QJsonObject FilenameTemplate::toJson() const { return QJsonObject{{QStringLiteral("pattern"), pattern}}; }

std::optional<FilenameTemplate> FilenameTemplate::fromJson(const QJsonObject &object)
{
    const auto v = object.value(QStringLiteral("pattern"));
    if (!v.isString()) return std::nullopt;
    return FilenameTemplate{v.toString()};
}
