/*
 * Keeps the list of captures in order, expires old entries, drops those whose file is gone, and
 * converts the whole store to and from the history file's JSON. The methods that remove entries
 * split the list in two, keep the surviving order and hand the removed entries back to the caller;
 * they delete no files themselves. Reading goes through HistoryFileParser first and starts over
 * with a full JSON document when that parser reports an unusual form.
 */
#include "history/HistoryStore.h"

#include "history/HistoryFileParser.h"
#include "shared/JsonText.h"
#include "platform/SettingsStore.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <sys/stat.h>

namespace {

// Whether the file is certainly gone: "no such file" for the file and a
// folder where its folder should be. Every other answer (it exists, access
// denied, I/O error, a loop) says it may still be there. `folders` keeps the
// answer for each folder during one check of the history.
bool isCertainlyMissing(const QString &path, QHash<QString, bool> &folders)
{
    struct stat st {};
    // lstat does not follow a link, so a link whose target is gone still counts as present and its
    // entry stays.
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0) return false;
    if (errno != ENOENT) return false;
    const QString folder = QFileInfo(path).absolutePath();
    const auto known = folders.constFind(folder);
    if (known != folders.constEnd()) return *known;
    // Here stat does follow links, so a linked folder counts as a folder. If the folder is gone
    // too, as when a volume's path has vanished, the answer is false and the entry is kept.
    const bool isFolder = ::stat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode);
    folders.insert(folder, isFolder);
    return isFolder;
}

}  // namespace

// Paths are compared as exact strings, and an item without a file replaces nothing. Since expiry
// runs after the insert, an item already older than the retention is removed again and appears in
// the returned list.
QList<HistoryItem> HistoryStore::add(const HistoryItem &item, const QDateTime &now)
{
    if (item.fileURL) {
        items.removeIf([&](const HistoryItem &existing) { return existing.fileURL == item.fileURL; });
    }
    items.prepend(item);
    return pruneExpired(now);
}

QList<HistoryItem> HistoryStore::pruneExpired(const QDateTime &now)
{
    if (retentionDays < 1) return {};
    const int days = std::min(retentionDays, kMaximumRetentionDays);
    // The cap above bounds the product at 365 * 86400 = 31536000 seconds. With 30 days the cutoff
    // lies 2592000 seconds before `now`; an entry created exactly at the cutoff is kept.
    const QDateTime cutoff = now.addSecs(-static_cast<qint64>(days) * 86400);
    QList<HistoryItem> removed;
    QList<HistoryItem> kept;
    for (const HistoryItem &item : std::as_const(items))
        (item.createdAt < cutoff ? removed : kept).append(item);
    items = std::move(kept);
    return removed;
}

QList<HistoryItem> HistoryStore::removeMissingFiles()
{
    QList<HistoryItem> removed;
    QList<HistoryItem> kept;
    QHash<QString, bool> folders;
    for (const HistoryItem &item : std::as_const(items))
        (item.fileURL && isCertainlyMissing(*item.fileURL, folders) ? removed : kept).append(item);
    items = std::move(kept);
    return removed;
}

QList<HistoryItem> HistoryStore::filtered(std::optional<CaptureKind> kind) const
{
    if (!kind) return items;
    QList<HistoryItem> out;
    for (const HistoryItem &item : items)
        if (item.kind == *kind) out.append(item);
    return out;
}

int HistoryStore::migrateRetentionDays(int storedDays, SettingsStore &defaults)
{
    if (defaults.boolValue(kRetentionKeepForeverMigratedKey)) return storedDays;
    // Set whatever the stored value is, so this runs once: a 30 stored later comes back unchanged.
    // On the first call 30 stays 30 if the user chose it and otherwise becomes 0, keep forever; 7
    // stays 7.
    defaults.setBool(kRetentionKeepForeverMigratedKey, true);
    if (storedDays == 30) return defaults.boolValue(kRetentionUserChoseKey) ? 30 : 0;
    return storedDays;
}

std::optional<QByteArray> HistoryStore::encode(const Snapshot &snapshot)
{
    // Items are nested two levels deep, hence toJson(4) and the matching four spaces before each
    // opening brace. An empty list is written as "[]" on one line.
    QByteArray out = "{\n  \"items\" : [";
    for (qsizetype i = 0; i < snapshot.items.size(); ++i) {
        const auto item = snapshot.items[i].toJson(4);
        if (!item) return std::nullopt;
        out += (i == 0 ? "\n    " : ",\n    ") + *item;
    }
    out += snapshot.items.isEmpty() ? "]" : "\n  ]";
    out += ",\n  \"retentionDays\" : " + jsontext::integer(snapshot.retentionDays) + "\n}";
    return out;
}

std::optional<HistoryStore> HistoryStore::decode(const QByteArray &json)
{
    HistoryFileParser parser(json);
    HistoryStore store;
    HistoryItem item;
    for (;;) {
        switch (parser.next(item)) {
        case HistoryFileParser::Step::item:
            // Reserved at the first item, so a file without entries allocates nothing here.
            if (store.items.isEmpty()) store.items.reserve(parser.estimatedCount());
            store.items.append(std::move(item));
            continue;
        case HistoryFileParser::Step::end: store.retentionDays = parser.retentionDays(); return store;
        // The items gathered so far are discarded and the full text is decoded from the beginning,
        // so no entry is taken twice.
        case HistoryFileParser::Step::unusual: return decodeDocument(json);
        }
    }
}

std::optional<HistoryStore> HistoryStore::decodeDocument(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject top = doc.object();
    const QJsonValue items = top.value(QLatin1String("items"));
    // Any whole number is taken, brought into 0…365 so that no later
    // computation with it can overflow.
    const QJsonValue daysValue = top.value(QLatin1String("retentionDays"));
    const double days = daysValue.toDouble();
    if (!items.isArray() || !daysValue.isDouble() || !std::isfinite(days) || std::trunc(days) != days)
        return std::nullopt;
    HistoryStore store;
    // Clamped while still a double, because converting an out-of-range double to int is undefined.
    // 1e300 becomes 365 and -5 becomes 0.
    store.retentionDays = static_cast<int>(std::clamp(days, 0.0, double(kMaximumRetentionDays)));
    const QJsonArray array = items.toArray();
    store.items.reserve(array.size());
    for (const QJsonValue &v : array) {
        if (!v.isObject()) return std::nullopt;
        auto item = HistoryItem::fromJson(v.toObject());
        if (!item) return std::nullopt;
        store.items.append(std::move(*item));
    }
    return store;
}

