#include "platform/SettingsFile.h"

#include "shared/FileOps.h"
#include "platform/Log.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <QStringDecoder>

#include <utility>
#include <vector>

namespace {
// Far above any real preferences file, which holds a few JSON records.
constexpr qint64 kMaxSettingsBytes = 16ll << 20;

// Whether the bytes read as an INI settings file: text, and every line a
// comment, a [section] or a key=value (or a continuation of the line before).
bool looksLikeSettings(const QByteArray &bytes)
{
    if (bytes.contains('\0')) return false;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError()) return false;
    bool continued = false;
    for (const QStringView raw : QStringView(text).split(QLatin1Char('\n'))) {
        const QStringView line = raw.trimmed();
        const bool wasContinued = std::exchange(continued, line.endsWith(QLatin1Char('\\')));
        if (wasContinued || line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']'))) return false;
            continue;
        }
        if (!line.contains(QLatin1Char('='))) return false;
    }
    return true;
}

// Moves a settings file that can't be read as settings aside before QSettings
// gets to rewrite it from nothing.
void setAsideIfUnreadable(const QString &path)
{
    const auto bytes = fileops::readRegularFile(path, {.maxBytes = kMaxSettingsBytes, .followLink = false});
    if (!bytes && bytes.error() == FileError::notFound) return;
    QString problem;
    if (!bytes) problem = fileErrorText(bytes.error());
    else if (!looksLikeSettings(*bytes)) problem = QStringLiteral("not a settings file");
    else return;
    if (const auto aside = fileops::moveAside(path))
        qCCritical(lcApp, "settings file %s ignored (%s); kept as %s", qPrintable(path), qPrintable(problem),
                   qPrintable(*aside));
    else
        qCCritical(lcApp, "settings file %s ignored (%s) and could not be moved aside: %s", qPrintable(path),
                   qPrintable(problem), qPrintable(fileErrorText(aside.error())));
}


QMap<QString, QVariant> everyValue(const QSettings &settings)
{
    QMap<QString, QVariant> values;
    for (const QString &key : settings.allKeys()) values.insert(key, settings.value(key));
    return values;
}

bool isUnder(const QString &key, const QString &removed)
{
    return removed.isEmpty() || key == removed ||
           (key.startsWith(removed) && key.at(removed.size()) == QLatin1Char('/'));
}

// The files open in this process. Never destroyed: a store may be let go
// while static objects are being destroyed.
struct OpenFiles {
    std::mutex mutex;
    std::condition_variable closed;
    QHash<QString, std::weak_ptr<SettingsFile>> files;
};
OpenFiles &openFiles()
{
    static auto *files = new OpenFiles;
    return *files;
}

}  // namespace

std::shared_ptr<SettingsFile> SettingsFile::open(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    OpenFiles &open = openFiles();
    std::unique_lock lock(open.mutex);
    // A file whose last holder is still writing what it left is read only
    // once that is in it. Its last holder may let go between the look and
    // the taking (it needs no lock for that): then it is waited for too.
    for (;;) {
        const auto it = open.files.constFind(absolute);
        if (it == open.files.cend()) break;
        if (auto file = it->lock()) {
            lock.unlock();
            file->reload();
            return file;
        }
        open.closed.wait(lock);
    }
    std::shared_ptr<SettingsFile> file(new SettingsFile(absolute), [absolute](SettingsFile *f) {
        delete f;
        OpenFiles &all = openFiles();
        {
            const std::lock_guard held(all.mutex);
            const auto it = all.files.find(absolute);
            if (it != all.files.end() && it->expired()) all.files.erase(it);
        }
        all.closed.notify_all();
    });
    open.files.insert(absolute, file);
    return file;
}

SettingsFile::SettingsFile(QString path) : m_path(std::move(path))
{
    setAsideIfUnreadable(m_path);
    QSettings settings(m_path, QSettings::IniFormat);
    if (settings.status() == QSettings::FormatError) {
        // QSettings found it malformed after all: keep it, start afresh.
        if (const auto aside = fileops::moveAside(m_path))
            qCCritical(lcApp, "settings file %s is malformed; kept as %s", qPrintable(m_path), qPrintable(*aside));
        return;
    }
    m_stored = everyValue(settings);
}

void SettingsFile::reload()
{
    quint64 written = 0;
    {
        const std::lock_guard lock(m_mutex);
        written = m_done;
    }
    const QSettings settings(m_path, QSettings::IniFormat);
    QMap<QString, QVariant> stored = everyValue(settings);
    const std::lock_guard lock(m_mutex);
    // The writer's own view, if it wrote meanwhile, is the newer one.
    if (m_done == written) m_stored = std::move(stored);
}

SettingsFile::~SettingsFile()
{
    {
        const std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_wake.notify_all();
    if (m_writer.joinable()) m_writer.join();
}

std::optional<QVariant> SettingsFile::value(const QString &key) const
{
    const std::lock_guard lock(m_mutex);
    for (auto it = m_pending.crbegin(); it != m_pending.crend(); ++it) {
        if (it->key == key) return it->value;
        if (!it->value && isUnder(key, it->key)) return std::nullopt;
    }
    const auto it = m_stored.constFind(key);
    if (it == m_stored.cend()) return std::nullopt;
    return *it;
}

void SettingsFile::set(const QString &key, const QVariant &value) { change(key, value); }
void SettingsFile::remove(const QString &key) { change(key, std::nullopt); }

void SettingsFile::change(const QString &key, std::optional<QVariant> value)
{
    {
        const std::lock_guard lock(m_mutex);
        m_pending.push_back({key, std::move(value)});
        ++m_made;
        if (!m_writer.joinable()) m_writer = std::thread([this] { writeChanges(); });
    }
    m_wake.notify_all();
}

void SettingsFile::flush()
{
    std::unique_lock lock(m_mutex);
    const quint64 made = m_made;
    m_written.wait(lock, [&] { return m_done >= made; });
}

void SettingsFile::writeChanges()
{
    // Made here and only used here: the file's reading and writing (which
    // QSettings does under its own lock) stays on this thread.
    QSettings settings(m_path, QSettings::IniFormat);
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_closing || !m_pending.empty(); });
        if (m_pending.empty()) return;
        // Kept in m_pending until written, so readers still see them.
        const std::vector<Change> batch(m_pending.cbegin(), m_pending.cend());
        lock.unlock();
        for (const Change &c : batch) {
            if (c.value) settings.setValue(c.key, *c.value);
            else settings.remove(c.key);
        }
        // Reads the file again first if someone else changed it, and keeps
        // changes it could not write for the next time.
        settings.sync();
        // Each batch has QSettings post itself a request to write later,
        // which this thread, with no event loop, would keep to the end.
        QCoreApplication::removePostedEvents(&settings, QEvent::UpdateRequest);
        if (settings.status() == QSettings::AccessError)
            qCCritical(lcApp, "settings file %s could not be written", qPrintable(m_path));
        QMap<QString, QVariant> stored = everyValue(settings);
        lock.lock();
        m_stored = std::move(stored);
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(batch.size()));
        m_done += batch.size();
        m_written.notify_all();
    }
}
