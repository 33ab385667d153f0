/*
 * Keeps one picture per window together with the size of what it showed, and a running total of
 * the bytes held. Pictures enter through store, which evicts beyond the bound, and leave through
 * take, which also tells the caller what to read again. A tick that rises with each take and store
 * orders the pictures by last use. Public methods lock m_mutex themselves, while the private erase
 * and evictBeyondBound expect it to be held already.
 */
#include "switcher/WindowPeekPictureCache.h"

#include <algorithm>
#include <set>

namespace {

// Smaller than a picture of `source` fitted into `drawn` (never enlarged)
// by more than rounding.
// The scale a picture of `source` is drawn at in `drawn` (never enlarged).
double drawnScale(const QSize &source, const QSizeF &drawn)
{
    // Divides by the source's sides, so callers rule out an empty source first.
    return std::min({drawn.width() / source.width(), drawn.height() / source.height(), 1.0});
}

// Smaller than a picture of `source` fitted into `drawn` by more than rounding.
bool smallerThanDrawn(const QImage &picture, const QSize &source, const QSizeF &drawn)
{
    // Without a known size there is nothing to compare with, so the picture counts as large
    // enough.
    if (drawn.isEmpty() || source.isEmpty()) return false;
    const double s = drawnScale(source, drawn);
    // Both sides must fall short by more than a pixel. A source of 1600 x 900 drawn in 240 x 150
    // has scale 0.15 and needs 240 x 135, so a kept 120 x 68 is too small.
    return picture.width() + 1 < source.width() * s && picture.height() + 1 < source.height() * s;
}

}  // namespace

WindowPeekPictureCache::Taken WindowPeekPictureCache::take(const std::vector<uint32_t> &windows,
                                                           const QSizeF &drawnSize)
{
    std::lock_guard lock(m_mutex);
    Taken out;
    // All windows of one call share a tick and so count as equally recent.
    const uint64_t tick = ++m_tick;
    for (uint32_t w : windows) {
        const auto it = m_kept.find(w);
        if (it == m_kept.end()) {
            out.toRead.push_back(w);
            continue;
        }
        it->second.shown = tick;
        out.pictures.emplace(w, it->second.picture);
        // Such a window lands in both results: its old picture can be shown while a new one is
        // read.
        if (it->second.stale || smallerThanDrawn(it->second.picture, it->second.source, drawnSize))
            out.toRead.push_back(w);
    }
    return out;
}

void WindowPeekPictureCache::store(uint32_t window, const QImage &picture, const QSize &source)
{
    std::lock_guard lock(m_mutex);
    if (picture.isNull()) {
        erase(window);
        return;
    }
    // A new window gets an entry with a null image of 0 bytes, so the subtraction below is right
    // for both a first picture and a replacement.
    auto &kept = m_kept[window];
    m_bytes -= bytesOf(kept.picture);
    kept.picture = picture;
    kept.source = source;
    kept.stale = false;
    kept.shown = ++m_tick;
    m_bytes += bytesOf(picture);
    // The window just stored is exempt from eviction.
    evictBeyondBound(window);
}

void WindowPeekPictureCache::shrinkTo(const QSizeF &drawnSize)
{
    if (drawnSize.isEmpty()) return;
    struct Shrink {
        uint32_t window;
        QImage picture;
        QSize to;
    };
    // Work is collected under the lock, scaled without it, and put back under it one picture at a
    // time. QImage shares its pixels between copies, so this list costs little.
    std::vector<Shrink> work;
    {
        std::lock_guard lock(m_mutex);
        for (const auto &[w, k] : m_kept) {
            if (k.source.isEmpty()) continue;
            const double s = drawnScale(k.source, drawnSize);
            // A very flat source could round to a side of 0, hence the lower limit of 1.
            const QSize to(std::max(1, qRound(k.source.width() * s)), std::max(1, qRound(k.source.height() * s)));
            if (k.picture.width() > to.width() + 1 && k.picture.height() > to.height() + 1)
                work.push_back({w, k.picture, to});
        }
    }
    for (Shrink &job : work) {
        const QImage smaller = job.picture.scaled(job.to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        std::lock_guard lock(m_mutex);
        // The cache key tells whether the entry still holds the very image that was scaled.
        const auto it = m_kept.find(job.window);
        // Replaced or dropped meanwhile: the newer state stands.
        if (it == m_kept.end() || it->second.picture.cacheKey() != job.picture.cacheKey() || smaller.isNull()) continue;
        m_bytes -= bytesOf(it->second.picture);
        // Only the picture changes. The source size stays, so a later take with larger tiles can
        // see that this picture has become too small.
        it->second.picture = smaller;
        m_bytes += bytesOf(smaller);
    }
}

void WindowPeekPictureCache::markStale(const std::vector<uint32_t> &windows)
{
    std::lock_guard lock(m_mutex);
    for (uint32_t w : windows)
        if (const auto it = m_kept.find(w); it != m_kept.end()) it->second.stale = true;
}

bool WindowPeekPictureCache::has(uint32_t window) const
{
    std::lock_guard lock(m_mutex);
    return m_kept.contains(window);
}

bool WindowPeekPictureCache::isStale(uint32_t window) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_kept.find(window);
    return it != m_kept.end() && it->second.stale;
}

bool WindowPeekPictureCache::hasRoomFor(size_t bytes) const
{
    std::lock_guard lock(m_mutex);
    // The answer holds only for the moment of the call, as other threads may store right after it.
    return m_bytes + bytes <= m_bound;
}

void WindowPeekPictureCache::keepOnly(const std::vector<uint32_t> &windows)
{
    std::lock_guard lock(m_mutex);
    const std::set<uint32_t> kept(windows.begin(), windows.end());
    // Collected first because erasing an entry during the loop would invalidate its iterator.
    std::vector<uint32_t> gone;
    for (const auto &[w, k] : m_kept)
        if (!kept.contains(w)) gone.push_back(w);
    for (uint32_t w : gone) erase(w);
}

void WindowPeekPictureCache::clear()
{
    std::lock_guard lock(m_mutex);
    m_kept.clear();
    m_bytes = 0;
}

size_t WindowPeekPictureCache::bytes() const
{
    std::lock_guard lock(m_mutex);
    return m_bytes;
}

size_t WindowPeekPictureCache::count() const
{
    std::lock_guard lock(m_mutex);
    return m_kept.size();
}

// Must be called with m_mutex held; locking here again would deadlock, since the mutex is not
// recursive. Taking the bytes off before the entry goes keeps m_bytes equal to the sum of the kept
// pictures.
void WindowPeekPictureCache::erase(uint32_t window)
{
    const auto it = m_kept.find(window);
    if (it == m_kept.end()) return;
    m_bytes -= bytesOf(it->second.picture);
    m_kept.erase(it);
}

void WindowPeekPictureCache::evictBeyondBound(uint32_t keep)
{
    // A linear look for the oldest per eviction: evictions are rare (a bound
    // of tens of megabytes holds hundreds of pictures at the drawn size).
    while (m_bytes > m_bound && m_kept.size() > 1) {
        // The last remaining picture is kept even if it alone exceeds the bound, so m_bytes can be
        // above m_bound after a store.
        auto oldest = m_kept.end();
        for (auto it = m_kept.begin(); it != m_kept.end(); ++it)
            if (it->first != keep && (oldest == m_kept.end() || it->second.shown < oldest->second.shown)) oldest = it;
        if (oldest == m_kept.end()) break;
        m_bytes -= bytesOf(oldest->second.picture);
        m_kept.erase(oldest);
    }
}
