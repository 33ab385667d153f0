#pragma once
#include "history/HistoryItem.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class SettingsStore;

inline const QString kHistoryFileName = QStringLiteral("history.json");
inline const QString kRetentionKeepForeverMigratedKey = QStringLiteral("vellumark.retention.keepForeverMigrated");
inline const QString kRetentionUserChoseKey = QStringLiteral("vellumark.retention.userChose");
inline constexpr int kMaximumRetentionDays = 365;

// The capture history as a value: newest first, and the retention period in
// days (below 1 = keep forever). The coordinator owns the one live store and
// hands a copy to the writer after every change.
struct HistoryStore {
    QList<HistoryItem> items;
    int retentionDays = 0;

    bool operator==(const HistoryStore &) const = default;

    // The top level of the history file.
    struct Snapshot {
        int retentionDays = 0;
        QList<HistoryItem> items;
    };

    static HistoryStore empty() { return {}; }

    // Drops every entry with the item's file (when it has one), puts the item
    // first, then expires old entries and returns them (not the duplicates).
    QList<HistoryItem> add(const HistoryItem &item, const QDateTime &now = QDateTime::currentDateTimeUtc());
    // Removes and returns the entries created before now minus the retention.
    QList<HistoryItem> pruneExpired(const QDateTime &now);
    // Removes and returns the entries whose file is certainly gone: "no such
    // file" while its folder is there. Any other answer keeps the entry.
    QList<HistoryItem> removeMissingFiles();
    QList<HistoryItem> filtered(std::optional<CaptureKind> kind) const;

    // The one-time move of an untouched 30-day retention to keep-forever.
    static int migrateRetentionDays(int storedDays, SettingsStore &defaults);

    // The history file's bytes: pretty-printed, keys sorted. None when a
    // value can't be written.
    static std::optional<QByteArray> encode(const Snapshot &snapshot);
    static std::optional<QByteArray> encode(const HistoryStore &store) { return encode(store.snapshot()); }
    // All or nothing: one bad item fails the whole file. The retention is
    // kept within 0…365 so that no later computation can overflow.
    static std::optional<HistoryStore> decode(const QByteArray &json);
    // The same decode through a JSON document of the whole file: slower, for
    // any form the entry-by-entry reader leaves to it.
    static std::optional<HistoryStore> decodeDocument(const QByteArray &json);

    Snapshot snapshot() const { return {retentionDays, items}; }
    static HistoryStore fromSnapshot(const Snapshot &s) { return {s.items, s.retentionDays}; }
};

// How reading the history file at start-up went.
struct HistoryFileRead {
    enum class Outcome {
        missing,     // first run: nothing there
        loaded,      // read and decoded
        movedAside,  // unreadable or undecodable, kept as `asidePath`
        keptInPlace  // unreadable and could not be moved: must not be overwritten
    };
    HistoryStore store;
    Outcome outcome = Outcome::missing;
    QString asidePath;
};

// Reads the history file. A file that can't be read or decoded is moved
// aside ("history.json.unreadable-<UTC stamp>") and logged, and the history
// starts empty; the user's file is never lost.
HistoryFileRead readHistoryFile(const QString &path);
