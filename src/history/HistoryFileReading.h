#pragma once
#include "history/HistoryFileParser.h"
#include "history/HistoryStore.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// One reading of the history file in two steps, both on a worker: the
// newest entries first, from the file's first bytes, so that the History
// page can list its first screenful at once, then the rest. The file is read
// once, into one buffer of its size, and its entries are made straight from
// the bytes.
class HistoryFileReading {
public:
    explicit HistoryFileReading(QString path);
    ~HistoryFileReading();

    // Up to `count` of the newest entries, in file order. Empty when the file
    // is missing, unreadable or of a form only the general decoder takes;
    // the entries are not yet known to be good: `finish` decides.
    QList<HistoryItem> newest(qsizetype count);
    // The whole reading, as readHistoryFile reports it.
    HistoryFileRead finish();

private:
    void open();
    // Reads on until `limit` bytes are in or the file ends.
    void readUpTo(qsizetype limit);

    QString m_path;
    bool m_opened = false;
    bool m_missing = false;
    std::optional<QString> m_problem;  // why the file can't be read
    int m_fd = -1;
    QByteArray m_bytes;  // its size is the room for the file
    qsizetype m_used = 0;
    bool m_atEnd = false;
};
