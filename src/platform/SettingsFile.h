#pragma once
#include <QMap>
#include <QString>
#include <QVariant>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// The values of one settings file, shared by every store of that file in
// the process, so each of them reads what any of them wrote last. Changes
// are kept in memory at once and written to the file by a writer thread of
// this file, in the order they were made: whoever changes a value never
// waits for the disk. The last holder's release writes what is still pending.
// Opening a file that is open already reads it again, so what another
// process wrote since shows, as it does after each of this file's writes.
class SettingsFile {
public:
    static std::shared_ptr<SettingsFile> open(const QString &path);
    ~SettingsFile();
    SettingsFile(const SettingsFile &) = delete;
    SettingsFile &operator=(const SettingsFile &) = delete;

    // nullopt: no such key.
    std::optional<QVariant> value(const QString &key) const;
    void set(const QString &key, const QVariant &value);
    void remove(const QString &key);  // the key and every key under it
    // Waits until every change made so far has been written (or failed to be).
    void flush();
    QString path() const { return m_path; }

private:
    explicit SettingsFile(QString path);
    void reload();
    void change(const QString &key, std::optional<QVariant> value);
    void writeChanges();

    struct Change {
        QString key;
        std::optional<QVariant> value;  // nullopt: removed
    };
    const QString m_path;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake, m_written;
    QMap<QString, QVariant> m_stored;  // as the writer last saw the file, with its own changes
    std::deque<Change> m_pending;      // oldest first, not yet handed to the file
    quint64 m_made = 0, m_done = 0;    // changes made, and written or failed
    bool m_closing = false;
    std::thread m_writer;
};
