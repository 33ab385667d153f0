#pragma once
#include "platform/ScreenGrabber.h"
#include "platform/WindowWatch.h"
#include "switcher/WindowPeekPictureCache.h"

#include <QRect>
#include <QSizeF>
#include <chrono>
#include <condition_variable>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

// Follows the windows whose pixels changed. While the switcher is closed a
// change only marks the window's picture stale, which costs nothing however
// often a window draws (a video): the next showing reads it again. While a
// showing follows changes, the windows that change are read again on a
// thread of its own and handed over as they come, each at most once per
// kMinInterval, and only while it is on screen to be read; a window without
// a picture is read only while the cache has room for it, so the bound never
// pushes out pictures for windows nobody asked about.
class WindowPeekPictureRefresher {
public:
    struct Sources {
        std::function<std::unique_ptr<ScreenGrabber>()> makeGrabber;
        std::function<std::optional<WindowWatch::Snapshot>()> snapshot;
        // Has these windows' own pixels kept before they are read.
        std::function<void(const std::vector<uint32_t> &windows)> hold;
    };
    using PictureRead = std::function<void(uint32_t window, const QImage &picture)>;
    static constexpr std::chrono::milliseconds kMinInterval{500};

    WindowPeekPictureRefresher(WindowPeekPictureCache &cache, Sources sources, QSizeF pictureSize);
    // Any thread: the size pictures are drawn at from now on.
    void setPictureSize(const QSizeF &size);
    ~WindowPeekPictureRefresher();
    WindowPeekPictureRefresher(const WindowPeekPictureRefresher &) = delete;
    WindowPeekPictureRefresher &operator=(const WindowPeekPictureRefresher &) = delete;

    // Any thread: these windows' pixels changed.
    void contentChanged(const std::vector<uint32_t> &windows);
    // Any thread: from now on changed windows are read again and each new
    // picture handed to `onRead` (on the refresher's thread), until
    // stopFollowing().
    void follow(PictureRead onRead);
    // Any thread: changes only mark pictures stale again; nothing waiting is
    // read, and a read under way hands nothing over.
    void stopFollowing();
    bool isFollowing() const;
    // Drops what is waiting and ends the thread for good; returns once it has.
    void stop();

    // One window's picture as the switcher shows it: its visible frame less
    // plain margins around its content, scaled to fit `pictureSize`; a null
    // image when it shows nothing (black, unpainted). `content` is where the
    // window's own content lies in its visible frame (empty: unknown).
    struct Picture {
        QImage image;
        QSize source;  // the size of what it shows before scaling
    };
    static std::expected<Picture, GrabError> read(ScreenGrabber &grabber, uint32_t window, const QRect &content,
                                                  const QSizeF &pictureSize);

private:
    using Clock = std::chrono::steady_clock;
    void run();
    void readBatch(ScreenGrabber &grabber, const std::vector<uint32_t> &batch);

    WindowPeekPictureCache &m_cache;
    Sources m_sources;
    mutable std::mutex m_mutex;
    QSizeF m_pictureSize;  // under m_mutex
    bool m_shrink = false;  // the size went down: kept pictures to be scaled down
    std::condition_variable m_wake;
    std::set<uint32_t> m_dirty;
    std::map<uint32_t, Clock::time_point> m_lastRead;
    bool m_stopping = false;
    PictureRead m_onRead;  // set while following
    std::thread m_thread;
};
