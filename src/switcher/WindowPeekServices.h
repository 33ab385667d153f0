#pragma once
#include "switcher/WindowPeekActions.h"
#include "switcher/WindowPeekArrange.h"
#include "switcher/WindowPeekEntry.h"

#include <QImage>
#include <QObject>
#include <QSizeF>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

// What the switcher asks of the desktop. Every call returns at once; the
// work runs off the GUI thread and its answer arrives on the GUI thread
// through the callback, unless `context` is gone by then.

class WindowPeekWindowSource {
public:
    virtual ~WindowPeekWindowSource() = default;
    using ListDone = std::function<void(std::vector<WindowPeekEntry>)>;
    // The windows of this moment, front-most first; never fails (an empty
    // list at worst). Their screenIndex is left at 0: the caller places them
    // on the screens it knows.
    virtual void listWindows(bool excludeOwnApp, const QStringList &ignoredBundleIDs, QObject *context,
                             ListDone done) = 0;
};

// The largest pictures are asked for or kept (twice the largest tile a
// showing of a few windows draws, less than that of a tall window).
inline const QSizeF kWindowPeekPictureSize(480, 300);

// The pictures a source kept from before.
struct WindowPeekKeptPictures {
    std::map<uint32_t, QImage> pictures;
    // Windows without a picture, or whose picture is older than their
    // content: to be read again.
    std::vector<uint32_t> toRead;
};

// The outcome of one picture request.
struct WindowPeekThumbnails {
    std::map<uint32_t, QImage> images;
    // True only when the display server refused to give any picture; an
    // empty map alone (all windows minimised, all black) is no refusal.
    bool captureRefused = false;
};

class WindowPeekPictureSource {
public:
    virtual ~WindowPeekPictureSource() = default;
    using ImageReady = std::function<void(uint32_t windowID, const QImage &picture)>;
    using PicturesDone = std::function<void(const WindowPeekThumbnails &)>;
    // Pictures of the given windows, at most `maxConcurrent` (at least 1,
    // at most 4) taken at once, each scaled to fit `maxPixelSize`. Each one
    // is handed to `onImage` as soon as it exists. Windows without pixels
    // (minimised, on another desktop) and black windows get none.
    virtual void captureThumbnails(const std::vector<uint32_t> &windowIDs, int maxConcurrent,
                                   const QSizeF &maxPixelSize, QObject *context, ImageReady onImage,
                                   PicturesDone done) = 0;
    // The pictures of these windows it kept from before (counted as shown
    // now), at once and without asking the display server. `drawnSize` is
    // what the showing draws them into: pictures are kept at that size from
    // now on, and those kept smaller are to be read again.
    virtual WindowPeekKeptPictures keptPictures(const std::vector<uint32_t> &windowIDs, const QSizeF &drawnSize)
    {
        (void)drawnSize;
        return {{}, windowIDs};
    }
    // From now until showingEnded(), the pictures of windows whose pixels
    // change are read again and handed to `onImage` as they come.
    virtual void followChanges(QObject *context, ImageReady onImage)
    {
        (void)context;
        (void)onImage;
    }
    // The showing is over: nothing more is read for it, and what was held
    // for its pictures is let go.
    virtual void showingEnded() {}
    // Reads the icons of these entries (at the size the panel draws them)
    // for `appIcon`; `done` follows once they are in. Asked after the list
    // arrived, so the panel shows its titles without waiting for icons.
    virtual void loadIcons(const std::vector<WindowPeekEntry> &entries, QObject *context,
                           std::function<void()> done)
    {
        (void)entries;
        (void)context;
        if (done) done();
    }
    // The application icon of a listed entry (its window's own icon, else
    // its .desktop entry's); a null image when there is none. Answers from
    // what was read last, so it never waits.
    virtual QImage appIcon(const WindowPeekEntry &entry) const = 0;
};

class WindowPeekActionSink {
public:
    virtual ~WindowPeekActionSink() = default;
    // Actions run one after another in the order asked; `done` gets whether
    // the action succeeded.
    virtual void perform(WindowPeekEntryAction action, const WindowPeekEntry &entry, uint32_t serverTime,
                         QObject *context, std::function<void(bool)> done) = 0;
    // `done` gets the number of windows moved.
    virtual void applyPlacements(const std::vector<WindowPeekArrangePlacement> &placements,
                                 const std::vector<WindowPeekEntry> &entries, QObject *context,
                                 std::function<void(int)> done) = 0;
};
