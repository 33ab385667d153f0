#pragma once
#include <QImage>
#include <QSizeF>

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

// The last picture of each window, kept between showings within a bound on
// the bytes they take: the picture shown least recently goes first. A
// picture is stale once its window's pixels changed after it was taken; a
// stale one is still shown until a newer one comes. Any thread.
class WindowPeekPictureCache {
public:
    explicit WindowPeekPictureCache(size_t byteBound) : m_bound(byteBound) {}

    struct Taken {
        std::map<uint32_t, QImage> pictures;  // what there is, stale ones included
        std::vector<uint32_t> toRead;         // missing or stale, in the order asked
    };
    // The pictures of these windows, counted as shown now. A picture taken
    // smaller than it would be fitted into `drawnSize` now (the showing
    // before drew smaller tiles) is to be read again too.
    Taken take(const std::vector<uint32_t> &windows, const QSizeF &drawnSize);
    // A fresh picture of what showed `source` pixels; a null one says the
    // window shows nothing (it is forgotten). Pictures beyond the bound go,
    // least recently shown first.
    void store(uint32_t window, const QImage &picture, const QSize &source);
    // Pictures kept larger than `drawnSize` fits them, scaled down to it:
    // the same content in fewer bytes. Scales outside the lock, so takes
    // meanwhile are not held up.
    void shrinkTo(const QSizeF &drawnSize);
    // These windows' pixels changed.
    void markStale(const std::vector<uint32_t> &windows);
    bool has(uint32_t window) const;
    bool isStale(uint32_t window) const;
    // Whether a picture of this many bytes would fit without pushing another out.
    bool hasRoomFor(size_t bytes) const;
    // Keeps only these windows' pictures.
    void keepOnly(const std::vector<uint32_t> &windows);
    void clear();
    size_t bytes() const;
    size_t count() const;
    size_t bound() const { return m_bound; }

    static size_t bytesOf(const QImage &picture) { return static_cast<size_t>(picture.sizeInBytes()); }

private:
    struct Kept {
        QImage picture;
        QSize source;
        uint64_t shown = 0;  // the tick of the last showing or store
        bool stale = false;
    };
    void evictBeyondBound(uint32_t keep);
    void erase(uint32_t window);

    mutable std::mutex m_mutex;
    std::unordered_map<uint32_t, Kept> m_kept;
    size_t m_bytes = 0;
    size_t m_bound;
    uint64_t m_tick = 0;
};
