#pragma once
#include "history/HistoryFileParser.h"
#include "history/HistoryStore.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

// One reading of the history file in two steps, both on a worker: the
// newest entries first, so that the History page can list its first
// screenful at once, then the rest. The file is read once, into one buffer
// of its size, and its entries are made straight from the bytes.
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

    QString m_path;
    bool m_opened = false;
    bool m_missing = false;
    std::optional<QString> m_problem;  // why the file can't be read
    QByteArray m_bytes;
    std::unique_ptr<HistoryFileParser> m_parser;
    QList<HistoryItem> m_items;
    bool m_unusual = false;
};
