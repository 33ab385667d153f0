#pragma once
#include "platform/ScreenAreas.h"
#include "platform/ScreenGrabber.h"
#include "platform/WindowIcons.h"
#include "platform/WindowList.h"
#include "platform/WindowOperations.h"
#include "platform/WindowWatch.h"
#include "switcher/WindowPeekServices.h"

#include <QHash>
#include <QImage>
#include <functional>
#include <memory>
#include <mutex>

class SerialWorker;
class QThreadPool;

// The switcher's window list, pictures, icons and actions on this desktop.
// While it watches (the switcher is turned on), the window list with its
// icons is kept current by the desktop's own notices and each window's last
// picture is kept, marked stale when its pixels change: a showing then asks
// the display server nothing before its panel maps, and reads again only
// the stale pictures once it is on screen. The display server keeps the
// windows' own pixels off screen (to read covered windows whole) only for
// the windows a showing reads, and only until it ends. Without watching (or
// before the first full reading), listing reads the whole list on a worker
// of its own, icons on another. Pictures asked for run on a pool of at most
// four workers, each with its own grabber; actions on one serial worker.
// Build it on the GUI thread; the callbacks come back there.
class WindowPeekDesktopServices : public WindowPeekWindowSource,
                                  public WindowPeekPictureSource,
                                  public WindowPeekActionSink {
public:
    struct Platform {
        std::shared_ptr<WindowLister> windows;
        std::shared_ptr<WindowOperations> operations;
        std::shared_ptr<ScreenAreaProvider> screens;
        std::shared_ptr<WindowIconReader> icons;
        std::function<std::unique_ptr<ScreenGrabber>()> makeGrabber;
        std::shared_ptr<WindowWatch> watch;  // none: every showing reads the list anew
    };
    // The desktop's own services.
    static Platform desktopPlatform();

    explicit WindowPeekDesktopServices(Platform platform);
    ~WindowPeekDesktopServices() override;

    void listWindows(bool excludeOwnApp, const QStringList &ignoredBundleIDs, QObject *context,
                     ListDone done) override;
    void captureThumbnails(const std::vector<uint32_t> &windowIDs, int maxConcurrent, const QSizeF &maxPixelSize,
                           QObject *context, ImageReady onImage, PicturesDone done) override;
    WindowPeekKeptPictures keptPictures(const std::vector<uint32_t> &windowIDs, const QSizeF &drawnSize) override;
    void followChanges(QObject *context, ImageReady onImage) override;
    void showingEnded() override;
    void loadIcons(const std::vector<WindowPeekEntry> &entries, QObject *context,
                   std::function<void()> done) override;
    QImage appIcon(const WindowPeekEntry &entry) const override;
    void perform(WindowPeekEntryAction action, const WindowPeekEntry &entry, uint32_t serverTime, QObject *context,
                 std::function<void(bool)> done) override;
    void applyPlacements(const std::vector<WindowPeekArrangePlacement> &placements,
                         const std::vector<WindowPeekEntry> &entries, QObject *context,
                         std::function<void(int)> done) override;

    // Starts or stops keeping the list, icons and pictures current; stopping
    // forgets them. GUI thread.
    void setWatching(bool watching);
    bool isWatching() const;
    // The bytes the kept pictures take.
    size_t keptPictureBytes() const;

    // The icon size asked of windows: the largest the panel draws (56 pt).
    static constexpr int kIconSize = 64;
    // The bound on the kept pictures.
    static constexpr size_t kKeptPictureBytes = 64u * 1024 * 1024;
    static constexpr int kMaxPictureWorkers = 4;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};
