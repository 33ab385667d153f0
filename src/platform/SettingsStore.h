#pragma once
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class SettingsFile;

// The user-defaults store: one value per key, JSON records kept as their
// JSON text. The default store lives at
// $XDG_CONFIG_HOME/vellumark/vellumark.conf; tests pass their own file.
// Stores of one file share its values; changes reach the file from a writer
// thread of their own, so setting a value never waits for the disk.
class SettingsStore {
public:
    SettingsStore();                              // the user's store
    explicit SettingsStore(const QString &path);  // a store in a given file
    ~SettingsStore();
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    bool contains(const QString &key) const;
    void remove(const QString &key);

    std::optional<QByteArray> data(const QString &key) const;  // JSON text or raw bytes
    void setData(const QString &key, const QByteArray &data);

    bool boolValue(const QString &key, bool fallback = false) const;
    void setBool(const QString &key, bool value);
    std::optional<double> doubleValue(const QString &key) const;
    void setDouble(const QString &key, double value);
    std::optional<long long> intValue(const QString &key) const;
    void setInt(const QString &key, long long value);
    std::optional<QString> string(const QString &key) const;
    void setString(const QString &key, const QString &value);

    // Waits until every change made so far is in the file: for tools and
    // tests, never the GUI thread (changes reach the file by themselves).
    void sync();
    QString fileName() const;

private:
    std::shared_ptr<SettingsFile> m_file;
};
