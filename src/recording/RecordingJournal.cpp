/*
 * Keeps a note on disk for each recording being written, from which a later reader can tell
 * whether its writer still runs. An entry is filled from /proc, turned into JSON and stored under
 * a name derived from the recording's path, so adding and removing need only that path to find the
 * same file. Reading goes the other way and passes over whatever doesn't parse. The writer counts
 * as running only when boot, process id and start time all agree.
 */
#include "recording/RecordingJournal.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <unistd.h>

namespace {

constexpr const char *kEntrySuffix = ".json";

QString currentBootID()
{
    QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(file.read(256).trimmed());
}

// Field 22 of /proc/<pid>/stat; none when the process is gone.
std::optional<quint64> processStartTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray line = stat.readAll();
    // The command name (field 2) may hold blanks and parentheses: the
    // fields after it start behind its last closing parenthesis.
    const qsizetype close = line.lastIndexOf(')');
    // Also the way out for an empty read, where no parenthesis is found.
    if (close < 0) return std::nullopt;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // Skipping the parenthesis and the blank after it makes field 3 index 0, so field 22 is index
    // 19.
    constexpr int kStartTimeAfterName = 22 - 3;
    if (fields.size() <= kStartTimeAfterName) return std::nullopt;
    bool ok = false;
    const quint64 ticks = fields[kStartTimeAfterName].toULongLong(&ok);
    return ok ? std::optional(ticks) : std::nullopt;
}

}  // namespace

RecordingJournalEntry RecordingJournalEntry::forThisProcess(const QString &path)
{
    RecordingJournalEntry e;
    e.path = path;
    e.pid = ::getpid();
    e.processStart = processStartTicks(e.pid).value_or(0);
    e.bootID = currentBootID();
    e.startedAt = QDateTime::currentDateTimeUtc();
    return e;
}

bool RecordingJournalEntry::writerIsRunning() const
{
    // Process ids and start ticks mean something only within one boot, so the boot is compared
    // first. An empty boot id is refused: two failed reads would otherwise compare as equal.
    if (pid <= 0 || bootID.isEmpty() || bootID != currentBootID()) return false;
    const auto start = processStartTicks(pid);
    return start && *start == processStart;
}

QJsonObject RecordingJournalEntry::toJson() const
{
    // The start ticks go out as text because a number read as a double is exact only up to 2^53,
    // while text carries all 64 bits.
    return QJsonObject{{QStringLiteral("path"), path},
                       {QStringLiteral("pid"), pid},
                       {QStringLiteral("processStart"), QString::number(processStart)},
                       {QStringLiteral("bootID"), bootID},
                       {QStringLiteral("startedAt"), startedAt.toUTC().toString(Qt::ISODateWithMs)}};
}

std::optional<RecordingJournalEntry> RecordingJournalEntry::fromJson(const QJsonObject &json)
{
    RecordingJournalEntry e;
    e.path = json.value(QStringLiteral("path")).toString();
    // The path is the one field an entry can't do without. The others fall back to 0, an empty
    // string or an invalid date, and writerIsRunning() answers no for a pid of 0 or an empty boot
    // id.
    if (e.path.isEmpty() || !QDir::isAbsolutePath(e.path)) return std::nullopt;
    e.pid = json.value(QStringLiteral("pid")).toInteger();
    e.processStart = json.value(QStringLiteral("processStart")).toString().toULongLong();
    e.bootID = json.value(QStringLiteral("bootID")).toString();
    e.startedAt = QDateTime::fromString(json.value(QStringLiteral("startedAt")).toString(), Qt::ISODateWithMs);
    return e;
}

QString RecordingJournal::folderIn(const QString &libraryRoot)
{
    return libraryRoot + QStringLiteral("/recordings-in-progress");
}

QString RecordingJournal::entryFile(const QString &path) const
{
    // One name per recording file, whatever characters its path holds.
    const QByteArray key = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex();
    return m_folder + QLatin1Char('/') + QString::fromLatin1(key) + QLatin1String(kEntrySuffix);
}

std::expected<void, FileError> RecordingJournal::add(const RecordingJournalEntry &entry) const
{
    if (auto made = fileops::ensureDirectory(m_folder); !made) return made;
    // The name depends on the path alone, so adding the same path again replaces its entry.
    return fileops::writeAtomically(entryFile(entry.path), QJsonDocument(entry.toJson()).toJson(QJsonDocument::Compact));
}

void RecordingJournal::remove(const QString &path) const { QFile::remove(entryFile(path)); }

std::vector<RecordingJournalEntry> RecordingJournal::entries() const
{
    std::vector<RecordingJournalEntry> out;
    const QDir dir(m_folder);
    const QStringList names =
        dir.entryList({QStringLiteral("*") + QLatin1String(kEntrySuffix)}, QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QString &name : names) {
        // The folder may hold anything, so links are refused and reading is limited to 64 KiB per
        // entry. One bad file costs only itself, as the loop goes on to the next.
        const auto data = fileops::readRegularFile(dir.filePath(name), {.maxBytes = 64 * 1024, .followLink = false});
        if (!data) continue;
        const QJsonDocument doc = QJsonDocument::fromJson(*data);
        if (!doc.isObject()) continue;
        if (auto entry = RecordingJournalEntry::fromJson(doc.object())) out.push_back(*entry);
    }
    return out;
}
