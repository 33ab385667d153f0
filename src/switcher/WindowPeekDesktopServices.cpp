#include "switcher/WindowPeekDesktopServices.h"

#include "platform/Platform.h"
#include "switcher/WindowPeekAppDirectory.h"
#include "switcher/WindowPeekCapture.h"
#include "switcher/WindowPeekPictureCache.h"
#include "switcher/WindowPeekPictureRefresher.h"
#include "windows/SerialWorker.h"

#include <QMetaObject>
#include <QPointer>
#include <QRunnable>
#include <QThreadPool>
#include <algorithm>
#include <atomic>

struct WindowPeekDesktopServices::Shared {
    Platform platform;
    QThreadPool listing;
    QThreadPool icons;
    QThreadPool pictures;
    std::unique_ptr<SerialWorker> actions = std::make_unique<SerialWorker>();
    WindowPeekPictureCache kept{kKeptPictureBytes};
    std::unique_ptr<WindowPeekPictureRefresher> refresher;

    mutable std::mutex iconMutex;
    QHash<uint32_t, QImage> windowIcons;   // from the last listing
    QHash<QString, QImage> desktopIcons;   // by bundle id, kept between listings
    // Where each listed window's own content lies inside its visible frame.
    QHash<uint32_t, QRect> contentAreas;
    // The size the last showing drew pictures at; the largest before any.
    QSizeF drawnSize = kWindowPeekPictureSize;

    // Keeps the windows a showing reads off screen, until it ends.
    std::mutex holderMutex;
    std::unique_ptr<ScreenGrabber> holder;  // under holderMutex
    // The showing under way, numbered; 0 when none. Set without the lock
    // (the GUI thread never waits behind a hold); ended under it, so no hold
    // slips in after the release.
    std::atomic<uint64_t> showing{0};
    uint64_t showingsBegun = 0;  // GUI thread
    bool endAsked = true;        // GUI thread: the next begin is a new showing

    // Any thread: nothing is held once the showing is over, so a late
    // worker of an ended showing holds nothing either.
    void hold(const std::vector<uint32_t> &windows)
    {
        std::lock_guard lock(holderMutex);
        if (!showing) return;
        if (!holder && platform.makeGrabber) holder = platform.makeGrabber();
        if (holder) holder->holdWindowPixels(windows);
    }
    // GUI thread. A showing that follows changes after its first pictures
    // is the same showing.
    void beginShowing()
    {
        if (!std::exchange(endAsked, false)) return;
        showing = ++showingsBegun;
    }
    // A worker thread: lets go of every held window; the pixel changes that
    // letting go made are no change of what they show. The end of a showing
    // comes after its worker's turn, so on a busy machine the next showing
    // may have begun by then: that one goes on.
    void endShowing(uint64_t ended)
    {
        {
            std::lock_guard lock(holderMutex);
            uint64_t expected = ended;
            if (!showing.compare_exchange_strong(expected, 0)) return;
            if (holder) holder->releaseWindowPixels();
        }
        if (platform.watch && platform.watch->isRunning()) {
            platform.watch->tellEveryChange(false);
            platform.watch->forgetContentChanges();
        }
    }
};

namespace {

// Runs `f` on the GUI thread of `context`; dropped when `context` is gone.
template <typename F>
void deliver(QObject *context, F f)
{
    QMetaObject::invokeMethod(context, std::move(f), Qt::QueuedConnection);
}

// An icon no larger than the panel draws it: a window offering only a huge
// one would otherwise be scaled down again at every paint.
QImage atDrawnSize(const QImage &icon)
{
    const int side = WindowPeekDesktopServices::kIconSize;
    if (icon.isNull() || (icon.width() <= side && icon.height() <= side)) return icon;
    return icon.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

WindowPeekDesktopServices::Platform WindowPeekDesktopServices::desktopPlatform()
{
    return {platform::windowList(), platform::windowOperations(), platform::screenAreas(), platform::windowIcons(),
            [] { return platform::makeScreenGrabber(); }, std::shared_ptr<WindowWatch>(platform::makeWindowWatch())};
}

WindowPeekDesktopServices::WindowPeekDesktopServices(Platform platform) : m_shared(std::make_shared<Shared>())
{
    m_shared->platform = std::move(platform);
    // One thread lists, so its display connection is reused; the picture
    // workers stay, each keeping its own grabber.
    m_shared->listing.setMaxThreadCount(1);
    m_shared->listing.setExpiryTimeout(-1);
    m_shared->icons.setMaxThreadCount(1);
    m_shared->icons.setExpiryTimeout(-1);
    m_shared->pictures.setMaxThreadCount(kMaxPictureWorkers);
    m_shared->pictures.setExpiryTimeout(-1);
}

WindowPeekDesktopServices::~WindowPeekDesktopServices()
{
    // Work not started is dropped and work under way is waited for, so the
    // shared part never ends on one of its own workers.
    m_shared->actions.reset();
    setWatching(false);
    m_shared->listing.clear();
    m_shared->icons.clear();
    m_shared->pictures.clear();
    m_shared->listing.waitForDone();
    m_shared->icons.waitForDone();
    m_shared->pictures.waitForDone();
}

void WindowPeekDesktopServices::listWindows(bool excludeOwnApp, const QStringList &ignoredBundleIDs, QObject *context,
                                            ListDone done)
{
    std::weak_ptr<Shared> weak = m_shared;
    QPointer<QObject> guard(context);
    m_shared->listing.start([weak, excludeOwnApp, ignoredBundleIDs, guard, done = std::move(done)]() mutable {
        auto shared = weak.lock();
        if (!shared) return;
        const Platform &p = shared->platform;
        WindowPeekCapture::ListContext ctx;
        ctx.excludeOwnApp = excludeOwnApp;
        ctx.ignoredBundleIDs = QSet<QString>(ignoredBundleIDs.begin(), ignoredBundleIDs.end());
        // No screens: which screen each window is on is decided with the
        // screens of the showing's own moment, so they are read once.
        // Caught up with the server first: a window renamed or closed just
        // before the press shows as it is now.
        const auto snapshot = p.watch && p.watch->isRunning() ? p.watch->currentSnapshot() : std::nullopt;
        if (snapshot) ctx.currentDesktop = snapshot->currentDesktop;
        else if (p.operations) ctx.currentDesktop = p.operations->currentDesktop();
        const WindowPeekAppDirectory &apps = WindowPeekAppDirectory::installed();
        ctx.application = [&apps](const QString &windowClass) -> std::optional<std::pair<QString, QString>> {
            const auto app = apps.forWindowClass(windowClass);
            if (!app) return std::nullopt;
            return std::make_pair(app->bundleID, app->name);
        };
        const std::vector<WindowInfo> windows =
            snapshot ? snapshot->windows : p.windows ? p.windows->windows() : std::vector<WindowInfo>{};
        if (snapshot) {
            std::vector<uint32_t> listed;
            listed.reserve(windows.size());
            for (const WindowInfo &w : windows) listed.push_back(w.id);
            shared->kept.keepOnly(listed);
        }
        std::vector<WindowPeekEntry> entries = WindowPeekCapture::entriesFromWindowList(windows, ctx);
        QHash<uint32_t, QRect> contentAreas;
        for (const WindowInfo &w : windows)
            if (w.pixelFrame.isValid() && w.clientPixelFrame.isValid())
                contentAreas.insert(w.id, w.clientPixelFrame.translated(-w.pixelFrame.topLeft()));

        {
            std::lock_guard lock(shared->iconMutex);
            shared->contentAreas = std::move(contentAreas);
        }
        if (guard) deliver(guard.data(), [done = std::move(done), entries = std::move(entries)]() mutable { done(std::move(entries)); });
    });
}

void WindowPeekDesktopServices::loadIcons(const std::vector<WindowPeekEntry> &entries, QObject *context,
                                          std::function<void()> done)
{
    std::weak_ptr<Shared> weak = m_shared;
    QPointer<QObject> guard(context);
    // On a worker of their own: the next listing never waits behind them.
    m_shared->icons.start([weak, entries, guard, done = std::move(done)]() mutable {
        auto shared = weak.lock();
        if (!shared) return;
        const Platform &p = shared->platform;
        const WindowPeekAppDirectory &apps = WindowPeekAppDirectory::installed();
        std::vector<uint32_t> ids;
        ids.reserve(entries.size());
        for (const WindowPeekEntry &e : entries) ids.push_back(e.windowID);
        std::vector<std::optional<QImage>> read;
        if (p.watch && p.watch->snapshot()) {
            // Kept current by the watch: nothing to ask the display server.
            for (uint32_t id : ids)
                read.push_back(p.watch->icon(id).isNull() ? std::nullopt : std::optional<QImage>(p.watch->icon(id)));
        } else if (p.icons) {
            read = p.icons->icons(ids, kIconSize);
        }
        QHash<uint32_t, QImage> windowIcons;
        QHash<QString, QImage> newDesktopIcons;
        for (size_t i = 0; i < entries.size(); ++i) {
            const WindowPeekEntry &e = entries[i];
            if (i < read.size() && read[i] && !read[i]->isNull()) {
                windowIcons.insert(e.windowID, atDrawnSize(*read[i]));
                continue;
            }
            if (!e.bundleID) continue;
            {
                std::lock_guard lock(shared->iconMutex);
                if (shared->desktopIcons.contains(*e.bundleID)) continue;
            }
            if (newDesktopIcons.contains(*e.bundleID)) continue;
            const auto app = apps.forBundleID(*e.bundleID);
            newDesktopIcons.insert(*e.bundleID, app ? atDrawnSize(loadDesktopIcon(app->icon, kIconSize)) : QImage());
        }
        {
            std::lock_guard lock(shared->iconMutex);
            shared->windowIcons = std::move(windowIcons);
            shared->desktopIcons.insert(newDesktopIcons);
        }
        if (guard) deliver(guard.data(), [done = std::move(done)] {
            if (done) done();
        });
    });
}

namespace {

// The state of one picture request, shared by its workers.
struct PictureRun {
    std::vector<uint32_t> ids;
    std::once_flag held;
    QSizeF maxPixelSize;
    std::atomic<size_t> next{0};
    std::atomic<int> workersLeft{0};
    std::mutex mutex;
    WindowPeekThumbnails result;
    size_t refusals = 0;
};

}  // namespace

void WindowPeekDesktopServices::captureThumbnails(const std::vector<uint32_t> &windowIDs, int maxConcurrent,
                                                  const QSizeF &maxPixelSize, QObject *context, ImageReady onImage,
                                                  PicturesDone done)
{
    QPointer<QObject> guard(context);
    if (windowIDs.empty()) {
        if (guard) deliver(guard.data(), [done = std::move(done)] { done({}); });
        return;
    }
    m_shared->beginShowing();
    auto run = std::make_shared<PictureRun>();
    run->ids = windowIDs;
    run->maxPixelSize = maxPixelSize;
    const int workers = std::clamp(maxConcurrent, 1, kMaxPictureWorkers);
    run->workersLeft = std::min<int>(workers, static_cast<int>(windowIDs.size()));
    std::weak_ptr<Shared> weak = m_shared;
    auto onImageShared = std::make_shared<ImageReady>(std::move(onImage));
    auto doneShared = std::make_shared<PicturesDone>(std::move(done));
    const int jobs = run->workersLeft;
    for (int j = 0; j < jobs; ++j) {
        m_shared->pictures.start([weak, run, guard, onImageShared, doneShared] {
            auto shared = weak.lock();
            if (shared) {
                // Each worker thread keeps one grabber for as long as it lives.
                thread_local std::unique_ptr<ScreenGrabber> grabber;
                if (!grabber && shared->platform.makeGrabber) grabber = shared->platform.makeGrabber();
                // Held all at once by the first worker; the others wait.
                std::call_once(run->held, [&] { shared->hold(run->ids); });
                for (size_t i = run->next++; i < run->ids.size(); i = run->next++) {
                    const uint32_t id = run->ids[i];
                    // Once the showing is over its windows are let go of; a
                    // read after that would keep each one off screen itself.
                    if (!grabber || !shared->showing) break;
                    QRect content;
                    {
                        std::lock_guard lock(shared->iconMutex);
                        content = shared->contentAreas.value(id);
                    }
                    const auto read = WindowPeekPictureRefresher::read(*grabber, id, content, run->maxPixelSize);
                    if (!read) {
                        if (read.error() == GrabError::noServer) {
                            std::lock_guard lock(run->mutex);
                            ++run->refusals;
                        }
                        continue;
                    }
                    // Kept only while changes are followed: a picture no
                    // notice can make stale would be shown however old.
                    if (shared->platform.watch && shared->platform.watch->isRunning())
                        shared->kept.store(id, read->image, read->source);
                    if (read->image.isNull()) continue;
                    const QImage picture = read->image;
                    {
                        std::lock_guard lock(run->mutex);
                        run->result.images[id] = picture;
                    }
                    if (guard) deliver(guard.data(), [onImageShared, id, picture] {
                        if (*onImageShared) (*onImageShared)(id, picture);
                    });
                }
                // A window nobody held (opened after the list was read) that
                // this grabber held itself goes with the rest.
                if (grabber) grabber->releaseWindowPixels();
            }
            if (--run->workersLeft == 0) {
                WindowPeekThumbnails result;
                {
                    std::lock_guard lock(run->mutex);
                    run->result.captureRefused = run->result.images.empty() && run->refusals == run->ids.size();
                    result = run->result;
                }
                if (guard) deliver(guard.data(), [doneShared, result] {
                    if (*doneShared) (*doneShared)(result);
                });
            }
        });
    }
}

WindowPeekKeptPictures WindowPeekDesktopServices::keptPictures(const std::vector<uint32_t> &windowIDs,
                                                               const QSizeF &drawnSize)
{
    if (!isWatching()) return {{}, windowIDs};
    {
        std::lock_guard lock(m_shared->iconMutex);
        m_shared->drawnSize = drawnSize;
    }
    if (m_shared->refresher) m_shared->refresher->setPictureSize(drawnSize);
    auto taken = m_shared->kept.take(windowIDs, drawnSize);
    return {std::move(taken.pictures), std::move(taken.toRead)};
}

void WindowPeekDesktopServices::followChanges(QObject *context, ImageReady onImage)
{
    m_shared->beginShowing();
    if (m_shared->platform.watch) m_shared->platform.watch->tellEveryChange(true);
    if (!m_shared->refresher) return;
    QPointer<QObject> guard(context);
    auto shared = std::make_shared<ImageReady>(std::move(onImage));
    m_shared->refresher->follow([guard, shared](uint32_t window, const QImage &picture) {
        if (guard) deliver(guard.data(), [shared, window, picture] {
            if (*shared) (*shared)(window, picture);
        });
    });
}

void WindowPeekDesktopServices::showingEnded()
{
    if (m_shared->refresher) m_shared->refresher->stopFollowing();
    // Behind this showing's listing and before the next one's, on the
    // listing's own worker: the GUI thread never waits on the server.
    std::weak_ptr<Shared> weak = m_shared;
    const uint64_t ended = m_shared->showing;
    m_shared->endAsked = true;
    m_shared->listing.start([weak, ended] {
        if (auto shared = weak.lock()) shared->endShowing(ended);
    });
}

void WindowPeekDesktopServices::setWatching(bool watching)
{
    const auto &watch = m_shared->platform.watch;
    if (!watch || watching == isWatching()) return;
    if (!watching) {
        watch->stop();
        if (m_shared->refresher) m_shared->refresher->stop();
        m_shared->refresher.reset();
        m_shared->kept.clear();
        return;
    }
    std::weak_ptr<WindowWatch> weakWatch = watch;
    std::weak_ptr<Shared> weakShared = m_shared;
    WindowPeekPictureRefresher::Sources sources{m_shared->platform.makeGrabber,
                                                [weakWatch] {
                                                    auto w = weakWatch.lock();
                                                    return w ? w->snapshot() : std::nullopt;
                                                },
                                                [weakShared](const std::vector<uint32_t> &windows) {
                                                    if (auto s = weakShared.lock()) s->hold(windows);
                                                }};
    QSizeF drawn;
    {
        std::lock_guard lock(m_shared->iconMutex);
        drawn = m_shared->drawnSize;
    }
    m_shared->refresher = std::make_unique<WindowPeekPictureRefresher>(m_shared->kept, std::move(sources), drawn);
    WindowWatch::Options options;
    options.iconSize = kIconSize;
    // The watch ends before the refresher does (see above), so this never
    // reaches a refresher that is gone.
    options.contentChanged = [refresher = m_shared->refresher.get()](const std::vector<uint32_t> &windows) {
        refresher->contentChanged(windows);
    };
    watch->start(std::move(options));
    // The installed applications are read now, while nobody waits: the
    // first showing after start names windows' applications at once.
    m_shared->listing.start([] { WindowPeekAppDirectory::installed(); });
}

bool WindowPeekDesktopServices::isWatching() const
{
    return m_shared->platform.watch && m_shared->platform.watch->isRunning();
}

size_t WindowPeekDesktopServices::keptPictureBytes() const { return m_shared->kept.bytes(); }

QImage WindowPeekDesktopServices::appIcon(const WindowPeekEntry &entry) const
{
    if (const auto &watch = m_shared->platform.watch; watch && watch->isRunning())
        if (QImage own = watch->icon(entry.windowID); !own.isNull()) return own;
    std::lock_guard lock(m_shared->iconMutex);
    const auto w = m_shared->windowIcons.constFind(entry.windowID);
    if (w != m_shared->windowIcons.constEnd()) return *w;
    if (entry.bundleID) return m_shared->desktopIcons.value(*entry.bundleID);
    return {};
}

void WindowPeekDesktopServices::perform(WindowPeekEntryAction action, const WindowPeekEntry &entry,
                                        uint32_t serverTime, QObject *context, std::function<void(bool)> done)
{
    std::weak_ptr<Shared> weak = m_shared;
    QPointer<QObject> guard(context);
    m_shared->actions->post([weak, action, entry, serverTime, guard, done = std::move(done)]() mutable {
        bool ok = false;
        if (auto shared = weak.lock(); shared && shared->platform.operations && shared->platform.screens) {
            WindowPeekActions actions(*shared->platform.operations, *shared->platform.screens);
            ok = actions.perform(action, entry, serverTime);
        }
        if (guard) deliver(guard.data(), [done = std::move(done), ok] { if (done) done(ok); });
    });
}

void WindowPeekDesktopServices::applyPlacements(const std::vector<WindowPeekArrangePlacement> &placements,
                                                const std::vector<WindowPeekEntry> &entries, QObject *context,
                                                std::function<void(int)> done)
{
    std::weak_ptr<Shared> weak = m_shared;
    QPointer<QObject> guard(context);
    m_shared->actions->post([weak, placements, entries, guard, done = std::move(done)]() mutable {
        int moved = 0;
        if (auto shared = weak.lock(); shared && shared->platform.operations && shared->platform.screens) {
            WindowPeekActions actions(*shared->platform.operations, *shared->platform.screens);
            moved = actions.applyPlacements(placements, entries);
        }
        if (guard) deliver(guard.data(), [done = std::move(done), moved] { if (done) done(moved); });
    });
}
