#include "recording/Mp4Boxes.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

namespace {

// The type and the declared size of the box at `at`; a size of 0 means "to
// the end of the file".
std::optional<std::pair<QByteArray, qint64>> boxAt(QFile &file, qint64 at, qint64 end)
{
    if (at + 8 > end || !file.seek(at)) return std::nullopt;
    const QByteArray head = file.read(16);
    if (head.size() < 8) return std::nullopt;
    auto u32 = [&head](int i) {
        return (quint64(uchar(head[i])) << 24) | (quint64(uchar(head[i + 1])) << 16) | (quint64(uchar(head[i + 2])) << 8) |
               quint64(uchar(head[i + 3]));
    };
    quint64 size = u32(0);
    if (size == 1) {
        if (head.size() < 16) return std::nullopt;
        size = (u32(8) << 32) | u32(12);
    } else if (size == 0) {
        size = quint64(end - at);
    }
    if (size < 8 || size > quint64(std::numeric_limits<qint64>::max())) return std::nullopt;
    return std::pair{head.mid(4, 4), qint64(size)};
}

}  // namespace

bool mp4boxes::trimToWholeFragments(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) return false;
    const qint64 end = file.size();
    // Keeps the boxes before the first fragment and every fragment whose
    // header ("moof") and samples ("mdat") both reached the disk whole.
    qint64 keep = 0, at = 0;
    std::optional<qint64> openFragment;
    bool fragments = false;
    while (const auto box = boxAt(file, at, end)) {
        if (box->second > end - at) break;  // cut off
        const qint64 next = at + box->second;
        if (box->first == "moof") {
            if (openFragment) break;
            openFragment = at;
        } else if (box->first == "mdat" && openFragment) {
            openFragment.reset();
            fragments = true;
            keep = next;
        } else if (openFragment) {
            break;
        } else if (!fragments) {
            keep = next;  // the file's header and index
        }
        at = next;
    }
    if (!fragments) return false;
    return keep == end || file.resize(keep);
}

bool mp4boxes::isFragmented(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    // The top-level boxes: a fragment ("moof") or an index announcing
    // fragments ("mvex" inside "moov") mark a movie that was never finished.
    // A box claiming more than its parent holds ends with the parent.
    auto readHeader = [&file](qint64 at, qint64 end) {
        auto box = boxAt(file, at, end);
        if (box) box->second = std::min(box->second, end - at);
        return box;
    };
    const qint64 end = file.size();
    for (qint64 at = 0;;) {
        const auto box = readHeader(at, end);
        if (!box) return false;
        if (box->first == "moof") return true;
        if (box->first == "moov") {
            for (qint64 child = at + 8; child < at + box->second;) {
                const auto inner = readHeader(child, at + box->second);
                if (!inner) break;
                if (inner->first == "mvex") return true;
                child += inner->second;
            }
        }
        at += box->second;
    }
}

bool mp4boxes::holdsNothingRecorded(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const qint64 end = file.size();
    if (end == 0) return true;
    qint64 at = 0;
    bool fragment = false;
    while (const auto box = boxAt(file, at, end)) {
        if (at == 0 && box->first != "ftyp") return false;  // no MP4 of ours
        if (box->second > end - at) break;                  // cut off: what follows never reached the disk whole
        if (box->first == "moof") fragment = true;
        else if (box->first == "mdat" && (fragment || box->second > 8)) return false;
        at += box->second;
    }
    return at > 0;
}
