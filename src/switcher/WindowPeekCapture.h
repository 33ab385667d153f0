#pragma once
#include "platform/WindowList.h"
#include "switcher/WindowPeekEntry.h"

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

// The pure steps of listing windows and of cleaning up their pictures. They
// hold no state and touch neither the display server nor the GUI thread, so
// workers run them and tests feed them plain values.
namespace WindowPeekCapture {

// What a listing knows besides the window manager's windows.
struct ListContext {
    std::vector<QRectF> screens;        // screen frames in global points, in the screen list's order
    bool excludeOwnApp = true;
    QSet<QString> ignoredBundleIDs;     // exact, case-sensitive
    std::optional<int64_t> currentDesktop;  // none: every window counts as on the active desktop
    // The application a window class belongs to: its .desktop id and name.
    std::function<std::optional<std::pair<QString, QString>>(const QString &windowClass)> application;
};

// Titles and names from windows are outside input: longer ones are cut here.
inline constexpr int kMaxTitleLength = 512;
// Windows smaller than this (points) on either side are left out.
inline constexpr double kMinimumWindowSide = 64;

// The entries of the windows the switcher offers, in the window manager's
// front-to-back order: normal windows and dialogs of other applications that
// are not left off the taskbar; minimised windows and those on other
// desktops included.
std::vector<WindowPeekEntry> entriesFromWindowList(const std::vector<WindowInfo> &windows, const ListContext &context);
// The index of the screen holding the largest part of `rect`; the earlier
// screen on a tie; 0 when none overlaps or there are no screens.
int screenIndex(const std::vector<QRectF> &screens, const QRectF &rect);

// A picture shows nothing: smaller than 5 pixels either way, or near-black
// and near-uniform in an 8 × 8 reduction (transparent counts as black).
bool isBlank(const QImage &picture);
// The same for an image that may have no pixels: blank without pixels only
// when smaller than 2 either way.
bool isBlankImage(const QImage &image, const QSizeF &sizeInPoints);
// The picture without uniform margins, or unchanged when there are none worth cutting.
QImage trimBorders(const QImage &picture);
// The box of cells that differ from the background by at least `threshold`
// grey levels; the whole grid when the box is tiny; none for a bad grid.
std::optional<QRect> contentBounds(int gridWidth, int gridHeight, const std::vector<uint8_t> &grey, int threshold);
// Shrunk to fit (never enlarged), aspect kept; unchanged when it fits.
std::optional<QImage> scaleToFit(const QImage &picture, double maxWidth, double maxHeight);
// Trim, then scale to fit (keeping the trimmed picture when scaling fails).
QImage finishPicture(const QImage &picture, const QSizeF &maxPixelSize);

// The part of a display picture that shows `windowFrame`; none when the
// window lies (almost) outside the display.
std::optional<QImage> cropFromDisplay(const QImage &displayPicture, const QRectF &displayFrame,
                                      const QRectF &windowFrame);
// The display overlapping the window most; the earlier on a tie, the first
// when none overlaps; none without displays.
std::optional<int> bestDisplay(const QRectF &windowFrame, const std::vector<QRectF> &displays);

}  // namespace WindowPeekCapture
