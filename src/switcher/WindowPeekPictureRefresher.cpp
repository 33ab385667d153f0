/*
 * Rereads changed windows on one background thread and puts their pictures into the cache.
 * contentChanged marks pictures stale and, while a handler is set, queues the windows; run picks
 * those that are due, and readBatch filters, grabs, stores and hands them over. The thread starts
 * on first need, also for scaling kept pictures down, and lives until stop. m_mutex guards the
 * queue, the handler, the size and the flags, and is released during slow work.
 */
#include "switcher/WindowPeekPictureRefresher.h"

#include "switcher/WindowPeekCapture.h"

#include <algorithm>
#include <unordered_map>

namespace {

// A window the switcher offers and whose pixels can be read now.
bool readable(const WindowInfo &w)
{
    return (w.type == WindowType::normal || w.type == WindowType::dialog) && !w.skipTaskbar && !w.ownWindow &&
           w.viewable && !w.minimized && w.pixelFrame.width() > 0 && w.pixelFrame.height() > 0;
}

}  // namespace

// Starts no thread. The cache is held by reference and must outlive this object.
WindowPeekPictureRefresher::WindowPeekPictureRefresher(WindowPeekPictureCache &cache, Sources sources,
                                                       QSizeF pictureSize)
    : m_cache(cache), m_sources(std::move(sources)), m_pictureSize(pictureSize)
{
}

WindowPeekPictureRefresher::~WindowPeekPictureRefresher() { stop(); }

void WindowPeekPictureRefresher::setPictureSize(const QSizeF &size)
{
    std::lock_guard lock(m_mutex);
    if (size == m_pictureSize) return;
    // One smaller side is enough to ask for shrinking, and this happens whether or not anyone
    // follows. When the size grows, the cache's take finds the pictures that are too small.
    if (size.width() < m_pictureSize.width() || size.height() < m_pictureSize.height()) {
        m_shrink = true;
        if (!m_thread.joinable() && !m_stopping) m_thread = std::thread([this] { run(); });
        // The new size is set only after this call, but the woken thread cannot continue until the
        // lock is released, so it sees the new value.
        m_wake.notify_one();
    }
    m_pictureSize = size;
}

void WindowPeekPictureRefresher::contentChanged(const std::vector<uint32_t> &windows)
{
    // Done before the check for a follower, so the next showing rereads the window even if nobody
    // follows now.
    m_cache.markStale(windows);
    std::lock_guard lock(m_mutex);
    if (m_stopping || !m_onRead) return;
    // Being a set, the queue holds a window once however often it changes before its read.
    m_dirty.insert(windows.begin(), windows.end());
    if (!m_thread.joinable()) m_thread = std::thread([this] { run(); });
    m_wake.notify_one();
}

void WindowPeekPictureRefresher::follow(PictureRead onRead)
{
    std::lock_guard lock(m_mutex);
    m_onRead = std::move(onRead);
}

void WindowPeekPictureRefresher::stopFollowing()
{
    std::lock_guard lock(m_mutex);
    m_onRead = nullptr;
    m_dirty.clear();
}

bool WindowPeekPictureRefresher::isFollowing() const
{
    std::lock_guard lock(m_mutex);
    return m_onRead != nullptr;
}

void WindowPeekPictureRefresher::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_onRead = nullptr;
        m_dirty.clear();
    }
    m_wake.notify_one();
    // Joined without the lock, because run needs it to notice m_stopping. The check allows a
    // second call, such as the destructor's after an explicit stop. Not to be called from the
    // handler, since a thread cannot join itself.
    if (m_thread.joinable()) m_thread.join();
}

void WindowPeekPictureRefresher::run()
{
    // Created on the thread that uses it and kept for that thread's whole life.
    std::unique_ptr<ScreenGrabber> grabber = m_sources.makeGrabber ? m_sources.makeGrabber() : nullptr;
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        // Shrinking goes before reading. The flag is cleared before the lock is released, so a
        // request that arrives meanwhile sets it again and is served in the next round.
        if (m_shrink) {
            m_shrink = false;
            const QSizeF size = m_pictureSize;
            lock.unlock();
            m_cache.shrinkTo(size);
            lock.lock();
            continue;
        }
        const auto now = Clock::now();
        std::vector<uint32_t> batch;
        std::optional<Clock::time_point> next;
        for (auto it = m_dirty.begin(); it != m_dirty.end();) {
            const auto last = m_lastRead.find(*it);
            // A window read at 0 ms that changes at 200 ms stays queued and is due at 500 ms, so
            // the last change of a burst is still read.
            if (last == m_lastRead.end() || now - last->second >= kMinInterval) {
                batch.push_back(*it);
                it = m_dirty.erase(it);
                continue;
            }
            const auto due = last->second + kMinInterval;
            // The earliest due time among the windows held back decides how long to sleep.
            next = next ? std::min(*next, due) : due;
            ++it;
        }
        // What is no longer held back need not be remembered.
        std::erase_if(m_lastRead, [&](const auto &read) { return now - read.second >= kMinInterval; });
        if (batch.empty()) {
            if (next) {
                // Ends early when something new is signalled; either way the loop looks at
                // everything afresh, so a spurious wake-up does no harm.
                m_wake.wait_until(lock, *next);
                continue;
            }
            // Nothing more to read for now: the grabber's buffers (shared
            // memory the size of the largest window) are given back.
            if (grabber) {
                lock.unlock();
                grabber->releaseIdleMemory();
                lock.lock();
                // A signal sent while the lock was released found no one waiting. Without this
                // check the thread would go to sleep on work already queued.
                if (!m_dirty.empty() || m_shrink || m_stopping) continue;
            }
            m_wake.wait(lock);
            continue;
        }
        // Stamped before the reading, so the interval runs from the start of one batch to the
        // next, and windows that readBatch then skips are held back too.
        for (uint32_t w : batch) m_lastRead[w] = now;
        // readBatch locks m_mutex itself, so it must be free here.
        lock.unlock();
        if (grabber) readBatch(*grabber, batch);
        lock.lock();
    }
}

void WindowPeekPictureRefresher::readBatch(ScreenGrabber &grabber, const std::vector<uint32_t> &batch)
{
    const auto snapshot = m_sources.snapshot ? m_sources.snapshot() : std::nullopt;
    // Without a snapshot the batch is dropped; pictures marked stale remain so and are read at the
    // next showing.
    if (!snapshot) return;
    QSizeF size;
    {
        std::lock_guard lock(m_mutex);
        // Copied once, so the whole batch is scaled to the same size.
        size = m_pictureSize;
    }
    std::vector<const WindowInfo *> toRead;
    {
        // The pointers lead into `snapshot`, which lives until the end of this method.
        std::unordered_map<uint32_t, const WindowInfo *> byId;
        for (const WindowInfo &w : snapshot->windows) byId.emplace(w.id, &w);
        for (uint32_t id : batch) {
            const auto it = byId.find(id);
            if (it == byId.end() || !readable(*it->second)) continue;
            const WindowInfo &w = *it->second;
            if (!m_cache.has(id)) {
                const QSizeF fitted = QSizeF(w.pixelFrame.size()).scaled(size, Qt::KeepAspectRatio);
                // Scaling to fit may enlarge, but pictures are kept at no more than their own
                // size. For a picture size of 320 x 200, a 1600 x 1000 window is estimated at 320
                // * 200 * 4 = 256000 bytes and a 100 x 50 one at 20000.
                const QSizeF kept = fitted.width() < w.pixelFrame.width() ? fitted : QSizeF(w.pixelFrame.size());
                if (!m_cache.hasRoomFor(static_cast<size_t>(kept.width() * kept.height() * 4))) continue;
            }
            toRead.push_back(&w);
        }
    }
    if (toRead.empty()) return;
    if (m_sources.hold) {
        std::vector<uint32_t> ids;
        for (const WindowInfo *w : toRead) ids.push_back(w->id);
        m_sources.hold(ids);
    }
    for (const WindowInfo *w : toRead) {
        {
            std::lock_guard lock(m_mutex);
            // Checked before each window, so stopping does not have to wait for the rest of the
            // batch.
            if (m_stopping || !m_onRead) return;
        }
        QRect content;
        // Moves the client area from global to frame coordinates: a frame at (100, 50) with its
        // client at (104, 80) gives an origin of (4, 30). An invalid client frame leaves `content`
        // empty, which read takes as unknown.
        if (w->clientPixelFrame.isValid()) content = w->clientPixelFrame.translated(-w->pixelFrame.topLeft());
        const auto picture = read(grabber, w->id, content, size);
        // A failed grab leaves the cached picture as it was, whereas a null image makes store
        // forget it.
        if (!picture) continue;
        m_cache.store(w->id, picture->image, picture->source);
        if (picture->image.isNull()) continue;
        PictureRead onRead;
        {
            std::lock_guard lock(m_mutex);
            // Copied under the lock and called without it, so the handler can call stopFollowing
            // without deadlock.
            onRead = m_onRead;
        }
        if (onRead) onRead(w->id, picture->image);
    }
}

std::expected<WindowPeekPictureRefresher::Picture, GrabError> WindowPeekPictureRefresher::read(
    ScreenGrabber &grabber, uint32_t window, const QRect &contentArea, const QSizeF &pictureSize)
{
    const auto grabbed = grabber.grabWindow(window);
    if (!grabbed) return std::unexpected(grabbed.error());
    // Windows that show nothing (black, unpainted) get no picture; the
    // window manager's decorations around them don't count.
    if (WindowPeekCapture::isBlank(*grabbed)) return Picture{};
    // Clipped to what was grabbed, as the reported client area may reach beyond it.
    const QRect content = contentArea.intersected(grabbed->rect());
    if (!content.isEmpty() && content != grabbed->rect() && WindowPeekCapture::isBlank(grabbed->copy(content)))
        return Picture{};
    // The margins to trim are around the window's content: a plain-coloured
    // window (an empty page) is not cut down to its title bar.
    QImage trimmed = *grabbed;
    if (const auto cut = WindowPeekCapture::trimRect(*grabbed)) {
        const QRect kept = cut->intersected(content);
        // Trimming must leave at least half of the content's area. If a 1000 x 800 content would
        // keep only 1000 x 30, 60000 is less than 800000 and the image stays whole. The long long
        // factors keep the products from overflowing int.
        const bool keepsContent =
            content.isEmpty() || 2LL * kept.width() * kept.height() >= 1LL * content.width() * content.height();
        if (keepsContent) trimmed = grabbed->copy(*cut);
    }
    if (WindowPeekCapture::isBlank(trimmed)) return Picture{};
    // The size before scaling goes along as the source, which the cache later uses to judge
    // whether the picture is large enough. If scaleToFit gives nothing, the trimmed image is used
    // as it is.
    return Picture{
        WindowPeekCapture::scaleToFit(trimmed, pictureSize.width(), pictureSize.height()).value_or(trimmed),
        trimmed.size()};
}
