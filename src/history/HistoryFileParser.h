#pragma once
#include "history/HistoryItem.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Reads the history file's entries straight from its bytes, one at a time
// and in file order (newest first), without building a JSON document of
// the whole file first: a history of 100,000 entries is tens of megabytes,
// and its first screenful can be listed long before the last entry is read.
//
// It takes the form the program writes and any ordinary JSON of the same
// shape. Whatever it does not take in full (a nested value where an entry
// holds text or numbers, a duplicate key, a malformed entry, an escape in
// a key) makes it stop with `unusual`; the caller then decodes the file the
// general way, which also decides whether the file is good. So every entry
// this parser returns is the one the general decoder returns.
class HistoryFileParser {
public:
    enum class Step {
        item,    // the next entry was read
        end,     // the file is read; `retentionDays` holds its value
        unusual  // leave the file to the general decoder
    };

    explicit HistoryFileParser(QByteArray bytes);

    Step next(HistoryItem &item);
    // Valid once `next` returned `end`: the stored value, kept within 0…365.
    int retentionDays() const { return m_retentionDays; }
    // A guess of how many entries the file holds, from the size of the first.
    qsizetype estimatedCount() const { return m_estimate; }

    // A local file URL's path as QUrl reads it (strictly, then its local
    // file), for the plain form the writer makes: "file://" with no host,
    // unreserved characters, and percent escapes of spaces and UTF-8. None
    // for anything else, which QUrl itself then reads.
    static std::optional<QString> plainFileURLPath(QStringView url);

private:
    bool space();
    bool expect(char c);
    bool string(QString &out);
    bool key(QByteArrayView &out);
    bool number(double &out);
    bool skipScalar();
    std::optional<Step> afterMember();
    Step topLevel();
    Step entry(HistoryItem &item);

    QByteArray m_bytes;
    const char *m_at = nullptr;
    const char *m_end = nullptr;
    enum class Where { start, inItems, afterItems, done } m_where = Where::start;
    bool m_firstItem = true;
    bool m_sawItems = false;
    bool m_sawRetention = false;
    int m_retentionDays = 0;
    qsizetype m_estimate = 0;
};
