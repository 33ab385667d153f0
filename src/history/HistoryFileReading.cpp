#include "history/HistoryFileReading.h"

#include "platform/FileOps.h"
#include "platform/Log.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Far above the largest history a user keeps (100,000 entries take about 40 MB).
constexpr qint64 kMaxHistoryFileBytes = 256ll << 20;

// The whole file into one buffer of its size: no growing and copying of a
// buffer many times the size of a read.
std::expected<QByteArray, FileError> readWhole(const QString &path)
{
    // Our own record: never read through a link, and only when it is a
    // regular file of a sane size (a device or a pipe would never end).
    auto file = fileops::openRegularFile(path, {.maxBytes = kMaxHistoryFileBytes, .followLink = false});
    if (!file) return std::unexpected(file.error());
    struct stat st {};
    if (::fstat(file->fd(), &st) != 0) return std::unexpected(fileops::fromErrno(errno));
    QByteArray data(qsizetype(st.st_size) + 1, Qt::Uninitialized);
    qsizetype used = 0;
    for (;;) {
        // The size may change while reading: the limit holds for what is read, too.
        if (used == data.size()) {
            if (data.size() > kMaxHistoryFileBytes) return std::unexpected(FileError::tooLarge);
            data.resize(std::min<qsizetype>(data.size() * 2, kMaxHistoryFileBytes + 1));
        }
        const ssize_t n = ::read(file->fd(), data.data() + used, size_t(data.size() - used));
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(fileops::fromErrno(errno));
        }
        if (n == 0) break;
        used += n;
    }
    if (used > kMaxHistoryFileBytes) return std::unexpected(FileError::tooLarge);
    data.truncate(used);
    return data;
}

}  // namespace

HistoryFileReading::HistoryFileReading(QString path) : m_path(std::move(path)) {}

HistoryFileReading::~HistoryFileReading() = default;

void HistoryFileReading::open()
{
    if (m_opened) return;
    m_opened = true;
    struct stat st {};
    if (::lstat(QFile::encodeName(m_path).constData(), &st) != 0 && errno == ENOENT) {
        m_missing = true;
        return;
    }
    auto bytes = readWhole(m_path);
    if (!bytes) {
        m_problem = QStringLiteral("it can't be read (%1)").arg(fileErrorText(bytes.error()));
        return;
    }
    m_bytes = std::move(*bytes);
    m_parser = std::make_unique<HistoryFileParser>(m_bytes);
}

QList<HistoryItem> HistoryFileReading::newest(qsizetype count)
{
    open();
    if (!m_parser) return {};
    HistoryItem item;
    while (!m_unusual && m_items.size() < count) {
        const auto step = m_parser->next(item);
        if (step == HistoryFileParser::Step::item) m_items.append(std::move(item));
        else if (step == HistoryFileParser::Step::unusual) m_unusual = true;
        else break;
    }
    return m_unusual ? QList<HistoryItem>() : m_items;
}

HistoryFileRead HistoryFileReading::finish()
{
    open();
    HistoryFileRead result;
    if (m_missing) return result;
    std::optional<HistoryStore> store;
    if (m_parser && !m_unusual) {
        HistoryItem item;
        for (bool reading = true; reading;) {
            switch (m_parser->next(item)) {
            case HistoryFileParser::Step::item:
                if (m_items.capacity() <= m_items.size()) m_items.reserve(std::max(m_parser->estimatedCount(), m_items.size() * 2));
                m_items.append(std::move(item));
                break;
            case HistoryFileParser::Step::end:
                store = HistoryStore{std::move(m_items), m_parser->retentionDays()};
                reading = false;
                break;
            case HistoryFileParser::Step::unusual:
                m_unusual = true;
                reading = false;
                break;
            }
        }
    }
    m_items.clear();
    m_parser.reset();
    if (!m_problem && !store) {
        store = HistoryStore::decodeDocument(m_bytes);
        if (!store) m_problem = QStringLiteral("it can't be decoded");
    }
    m_bytes.clear();
    if (store) {
        result.store = std::move(*store);
        result.outcome = HistoryFileRead::Outcome::loaded;
        return result;
    }

    if (const auto aside = fileops::moveAside(m_path)) {
        result.outcome = HistoryFileRead::Outcome::movedAside;
        result.asidePath = *aside;
        qCCritical(lcApp, "history file %s ignored because %s; kept as %s", qPrintable(m_path), qPrintable(*m_problem),
                   qPrintable(*aside));
    } else {
        result.outcome = HistoryFileRead::Outcome::keptInPlace;
        qCCritical(lcApp, "history file %s ignored because %s, and it could not be moved aside (%s)",
                   qPrintable(m_path), qPrintable(*m_problem), qPrintable(fileErrorText(aside.error())));
    }
    return result;
}

HistoryFileRead readHistoryFile(const QString &path) { return HistoryFileReading(path).finish(); }
