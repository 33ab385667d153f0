#pragma once
#include "shared/FileOps.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <expected>
#include <optional>
#include <vector>

// One recording being written: its file and the process writing it. The
// process is named by its id, its start time and the boot it runs in, so a
// recycled process id never passes for the writer.
struct RecordingJournalEntry {
    QString path;
    qint64 pid = 0;
    quint64 processStart = 0;  // clock ticks after boot, as /proc reports it
    QString bootID;
    QDateTime startedAt;

    // An entry for a recording this process starts now.
    static RecordingJournalEntry forThisProcess(const QString &path);
    // Whether the process that wrote the entry still runs.
    bool writerIsRunning() const;

    QJsonObject toJson() const;
    static std::optional<RecordingJournalEntry> fromJson(const QJsonObject &json);
    bool operator==(const RecordingJournalEntry &) const = default;
};

// The recordings in progress, one small file per recording in a folder of
// the library: written before the recorder creates its file and removed once
// the recorder is done with it, so an entry that outlives its process names
// a recording that was cut off. Each entry is its own file, written
// atomically: recorders starting and stopping at the same time, in this
// process or another, never overwrite each other's entries. Touches the
// disk: call it off the GUI thread.
class RecordingJournal {
public:
    explicit RecordingJournal(QString folder) : m_folder(std::move(folder)) {}

    const QString &folder() const { return m_folder; }
    std::expected<void, FileError> add(const RecordingJournalEntry &entry) const;
    // Removes the entry of the recording at `path`; none is fine.
    void remove(const QString &path) const;
    // Every entry that can be read; unreadable ones are left alone.
    std::vector<RecordingJournalEntry> entries() const;

    // The journal's folder inside a library root.
    static QString folderIn(const QString &libraryRoot);

private:
    QString entryFile(const QString &path) const;
    QString m_folder;
};
