/*
 * Finds capture files on disk that the history does not list and builds entries for them. The file
 * name templates are turned into regular expressions, and a matching name supplies both the kind
 * and the moment of capture. `find` filters each folder's files by name, known paths and times
 * before it opens any for their dimensions, and returns new entries sorted newest first. `merge`
 * relies on that order to place them in a store that is itself newest first.
 */
#include "history/MissedCaptures.h"

#include "platform/PictureFile.h"
#include "shared/FilenameTemplate.h"
#include "shared/FileOps.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>
#include <algorithm>

namespace MissedCaptures {

namespace {

// The names a template makes: its date and time tokens as digits, the rest
// as written, and the number uniqueFileURL adds before the extension when
// the name is taken.
QRegularExpression namesOf(const QString &pattern)
{
    // captureMoment looks the groups up by these names. A group name may occur only once in an
    // expression, so a template can use each token once at most.
    static const std::pair<const char *, const char *> tokens[] = {
        {"{yyyy}", "(?<year>\\d{4})"},
        {"{MM}", "(?<month>\\d{2})"},
        {"{dd}", "(?<day>\\d{2})"},
        {"{HHmmss}", "(?<hour>\\d{2})(?<minute>\\d{2})(?<second>\\d{2})"},
    };
    // Split at the last dot because the number for a taken name goes between stem and extension,
    // as in "name-2.png".
    const qsizetype dot = pattern.lastIndexOf(u'.');
    const QString stem = dot < 0 ? pattern : pattern.left(dot);
    const QString extension = dot < 0 ? QString() : pattern.mid(dot);
    QString expression = QStringLiteral("^");
    for (qsizetype i = 0; i < stem.size();) {
        bool matched = false;
        for (const auto &[token, digits] : tokens) {
            const QLatin1StringView text(token);
            if (QStringView(stem).mid(i).startsWith(text)) {
                expression += QLatin1StringView(digits);
                i += text.size();
                matched = true;
                break;
            }
        }
        // Anything that is not a token is taken one character at a time and escaped, so a dot or
        // bracket in the template matches only itself.
        if (!matched) expression += QRegularExpression::escape(stem.mid(i++, 1));
    }
    // Anchored at both ends, so extra words such as " copy" before the extension rule a file out.
    // The number is optional and has one to five digits.
    expression += QStringLiteral("(?:-\\d{1,5})?") + QRegularExpression::escape(extension) + QStringLiteral("$");
    return QRegularExpression(expression);
}

const QRegularExpression &screenshotNames()
{
    static const QRegularExpression names = namesOf(kScreenshotPattern);
    return names;
}

const QRegularExpression &recordingNames()
{
    static const QRegularExpression names = namesOf(kRecordingPattern);
    return names;
}

std::optional<QRegularExpressionMatch> matchName(const QString &fileName)
{
    for (const QRegularExpression *names : {&screenshotNames(), &recordingNames()})
        if (QRegularExpressionMatch m = names->match(fileName); m.hasMatch()) return m;
    return std::nullopt;
}

std::optional<QSize> pictureSize(const QString &path)
{
    // Links are refused at opening too, in case the file was replaced by one after `find` looked
    // at it. An unreadable or empty size gives none, and `find` then skips the file.
    fileops::ReadLimits limits;
    limits.followLink = false;
    auto device = fileops::openRegularFileDevice(path, limits);
    if (!device) return std::nullopt;
    const auto size = picturefile::headerSize(*device->get());
    if (!size || !size->isValid() || size->isEmpty()) return std::nullopt;
    return *size;
}

}  // namespace

std::optional<QDateTime> captureMoment(const QString &fileName)
{
    const auto m = matchName(fileName);
    if (!m) return std::nullopt;
    auto number = [&](const char *group) { return m->captured(QLatin1StringView(group)).toInt(); };
    const QDate date(number("year"), number("month"), number("day"));
    const QTime time(number("hour"), number("minute"), number("second"));
    // Two digits can still be month 13 or hour 25; such a name is not taken for a capture.
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    // The name carries no zone, so its digits are read in the machine's current one; `find`
    // converts the result to UTC.
    return QDateTime(date, time, Qt::LocalTime);
}

std::optional<CaptureKind> captureKind(const QString &fileName)
{
    // This first test makes sure that one of the two templates matched with a real date, so a name
    // that is not a screenshot must be a recording.
    if (!captureMoment(fileName)) return std::nullopt;
    return screenshotNames().match(fileName).hasMatch() ? CaptureKind::screenshot : CaptureKind::recording;
}

QString standardized(const QString &path)
{
    // An absolute path needs no file information: a long history has many.
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QFileInfo(path).absoluteFilePath());
}

QList<HistoryItem> find(const Scan &scan)
{
    struct Found {
        HistoryItem item;
        QDateTime modified;
    };
    std::vector<Found> found;
    QSet<QString> listedFolders;
    for (const QString &folder : scan.folders) {
        const QString path = standardized(folder);
        // Compared after cleaning, so "/a/b" and "/a/b/" are listed once. Links between folders
        // are not resolved.
        if (path.isEmpty() || listedFolders.contains(path)) continue;
        listedFolders.insert(path);
        // Hidden files (a write in progress) are not listed.
        const QFileInfoList entries = QDir(path).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo &entry : entries) {
            const QString name = entry.fileName();
            const auto kind = captureKind(name);
            // isFile follows links and is true for a link to a file, so isSymLink is needed as
            // well.
            if (!kind || entry.isSymLink() || !entry.isFile()) continue;
            const QString file = standardized(entry.absoluteFilePath());
            // A plain string comparison: the caller has to put paths through `standardized` before
            // adding them to `known`.
            if (scan.known.contains(file)) continue;
            const QDateTime modified = entry.lastModified();
            // Judged by the file's modification time, not by its name; a file modified exactly at
            // the start is left out. An invalid startedAt turns the limit off.
            if (!modified.isValid() || (scan.startedAt.isValid() && modified >= scan.startedAt)) continue;
            // The optional holds a value here, since captureKind gives a kind only when
            // captureMoment succeeds for the same name.
            const QDateTime createdAt = captureMoment(name)->toUTC();
            // The same strict comparison as pruneExpired: a capture exactly at the cutoff is still
            // taken.
            if (scan.expiryCutoff && createdAt < *scan.expiryCutoff) continue;

            HistoryItem item;
            item.id = QUuid::createUuid();
            item.kind = *kind;
            item.createdAt = createdAt;
            item.fileName = name;
            item.fileURL = file;
            if (*kind == CaptureKind::screenshot) {
                // Opening the file comes last because it costs most. A file that fails here is
                // only passed over and can be found by a later scan.
                const auto size = pictureSize(file);
                if (!size) continue;
                item.pixelWidth = size->width();
                item.pixelHeight = size->height();
            } else {
                // Without a probe no recording is added, while screenshots are still found.
                const auto facts = scan.probe ? scan.probe(file) : std::nullopt;
                if (!facts) continue;
                item.pixelWidth = facts->pixelWidth;
                item.pixelHeight = facts->pixelHeight;
                item.durationSeconds = facts->durationSeconds;
            }
            found.push_back({std::move(item), modified});
        }
    }
    // Newest first; captures of the same second in the order they were written.
    std::stable_sort(found.begin(), found.end(), [](const Found &a, const Found &b) {
        // Names give whole seconds only, so ties are common enough to need the modification time.
        // If that is equal too, the stable sort keeps the listing order: by folder, then by name.
        if (a.item.createdAt != b.item.createdAt) return a.item.createdAt > b.item.createdAt;
        return a.modified > b.modified;
    });
    QList<HistoryItem> items;
    items.reserve(qsizetype(found.size()));
    for (Found &f : found) items << std::move(f.item);
    return items;
}

// Does not look for duplicates and expires nothing; `known` and `expiryCutoff` have settled both
// during the scan.
void merge(HistoryStore &store, const QList<HistoryItem> &found)
{
    // Oldest first, each before the first entry no newer than it: a missed
    // capture stands before a listed one of the same second, which the name
    // it had to avoid shows to be older.
    for (auto it = found.crbegin(); it != found.crend(); ++it) {
        // Searched afresh each time, because inserting invalidates the iterators. With 10:00 and
        // 09:00 listed and B, A found at 09:30, A goes before 09:00, then B before A: 10:00, B, A,
        // 09:00. If no entry is old enough, the item goes to the end.
        const auto notNewer = std::find_if(store.items.cbegin(), store.items.cend(),
                                           [&](const HistoryItem &e) { return e.createdAt <= it->createdAt; });
        store.items.insert(notNewer, *it);
    }
}

}  // namespace MissedCaptures
