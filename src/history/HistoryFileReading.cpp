#include "history/HistoryFileReading.h"

#include "shared/FileOps.h"
#include "platform/Log.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Far above the largest history a user keeps (100,000 entries take about 40 MB).
constexpr qint64 kMaxHistoryFileBytes = 256ll << 20;

}  // namespace

HistoryFileReading::HistoryFileReading(QString path) : m_path(std::move(path)) {}

HistoryFileReading::~HistoryFileReading()
{
    if (m_fd >= 0) ::close(m_fd);
}

void HistoryFileReading::open()
{
    if (m_opened) return;
    m_opened = true;
    struct stat st {};
    if (::lstat(QFile::encodeName(m_path).constData(), &st) != 0 && errno == ENOENT) {
        m_missing = true;
        return;
    }
    // Our own record: never read through a link, and only when it is a
    // regular file of a sane size (a device or a pipe would never end).
    auto file = fileops::openRegularFile(m_path, {.maxBytes = kMaxHistoryFileBytes, .followLink = false});
    if (file && ::fstat(file->fd(), &st) != 0) file = std::unexpected(fileops::fromErrno(errno));
    if (!file) {
        m_problem = QStringLiteral("it can't be read (%1)").arg(fileErrorText(file.error()));
        return;
    }
    m_fd = file->release();
    // One buffer of the file's size: no growing and copying of a buffer many
    // times the size of a read.
    m_bytes = QByteArray(qsizetype(st.st_size) + 1, Qt::Uninitialized);
}

void HistoryFileReading::readUpTo(qsizetype limit)
{
    while (m_fd >= 0 && !m_atEnd && !m_problem && m_used < limit) {
        // The size may change while reading: the limit holds for what is read, too.
        if (m_used == m_bytes.size()) {
            if (m_bytes.size() > kMaxHistoryFileBytes) {
                m_problem = QStringLiteral("it can't be read (%1)").arg(fileErrorText(FileError::tooLarge));
                break;
            }
            m_bytes.resize(std::min<qsizetype>(m_bytes.size() * 2, kMaxHistoryFileBytes + 1));
        }
        const qsizetype room = std::min(m_bytes.size(), limit) - m_used;
        const ssize_t n = ::read(m_fd, m_bytes.data() + m_used, size_t(room));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) m_problem = QStringLiteral("it can't be read (%1)").arg(fileErrorText(fileops::fromErrno(errno)));
        else if (n == 0) m_atEnd = true;
        else m_used += n;
    }
}

QList<HistoryItem> HistoryFileReading::newest(qsizetype count)
{
    open();
    // The first screenful is in the first bytes; the whole file only when it isn't.
    for (const qsizetype limit : {qsizetype(256) << 10, kMaxHistoryFileBytes + 1}) {
        readUpTo(limit);
        if (m_problem || m_fd < 0) return {};
        HistoryFileParser parser(QByteArray::fromRawData(m_bytes.constData(), m_used));
        QList<HistoryItem> items;
        HistoryItem item;
        for (;;) {
            const auto step = items.size() < count ? parser.next(item) : HistoryFileParser::Step::end;
            if (step == HistoryFileParser::Step::item) {
                items.append(std::move(item));
                continue;
            }
            if (step == HistoryFileParser::Step::end) return items;
            // Cut off where the bytes read so far end, or a form left to the document decoder.
            if (m_atEnd) return {};
            break;
        }
    }
    return {};
}

HistoryFileRead HistoryFileReading::finish()
{
    open();
    readUpTo(kMaxHistoryFileBytes + 1);
    if (m_fd >= 0) ::close(std::exchange(m_fd, -1));
    HistoryFileRead result;
    if (m_missing) return result;
    std::optional<HistoryStore> store;
    if (!m_problem) {
        m_bytes.truncate(m_used);
        store = HistoryStore::decode(m_bytes);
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
