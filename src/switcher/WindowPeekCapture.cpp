#include "switcher/WindowPeekCapture.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

namespace WindowPeekCapture {

namespace {

double overlapArea(const QRectF &a, const QRectF &b)
{
    const QRectF i = a.intersected(b);
    return i.isValid() ? i.width() * i.height() : 0.0;
}

QString capped(const QString &text)
{
    return text.size() > kMaxTitleLength ? text.left(kMaxTitleLength) : text;
}

// The picture drawn into a w × h premultiplied bitmap cleared to zero, so
// transparent parts read as black.
QImage reduced(const QImage &picture, int w, int h, bool smooth)
{
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) return out;
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    p.drawImage(QRect(0, 0, w, h), picture);
    p.end();
    return out;
}

}  // namespace

int screenIndex(const std::vector<QRectF> &screens, const QRectF &rect)
{
    if (screens.empty()) return 0;
    double best = -1;
    int result = 0;
    for (size_t i = 0; i < screens.size(); ++i) {
        const double area = overlapArea(screens[i], rect);
        if (area > best) {
            best = area;
            result = static_cast<int>(i);
        }
    }
    return result;
}

std::vector<WindowPeekEntry> entriesFromWindowList(const std::vector<WindowInfo> &windows, const ListContext &context)
{
    std::vector<WindowPeekEntry> out;
    out.reserve(windows.size());
    for (const WindowInfo &w : windows) {
        if (w.id == 0) continue;
        if (w.pid < std::numeric_limits<int32_t>::min() || w.pid > std::numeric_limits<int32_t>::max()) continue;
        // Ordinary application windows only: docks, desktops, menus,
        // notifications and the like are part of the desktop, not windows
        // to switch to, and neither are windows kept off the taskbar.
        if (w.type != WindowType::normal && w.type != WindowType::dialog) continue;
        if (w.skipTaskbar) continue;
        if (w.frame.width() < kMinimumWindowSide || w.frame.height() < kMinimumWindowSide) continue;
        if (context.excludeOwnApp && w.ownWindow) continue;

        std::optional<std::pair<QString, QString>> app;
        if (context.application) {
            app = context.application(w.ownerName);
            if (!app && !w.instanceName.isEmpty() && w.instanceName != w.ownerName)
                app = context.application(w.instanceName);
        }
        std::optional<QString> bundle;
        if (app && !app->first.isEmpty()) bundle = app->first;
        if (bundle && context.ignoredBundleIDs.contains(*bundle)) continue;

        WindowPeekEntry e;
        e.windowID = w.id;
        e.ownerPID = static_cast<int32_t>(w.pid);
        e.id = WindowPeekEntry::makeID(e.ownerPID, e.windowID);
        QString owner = app && !app->second.isEmpty() ? app->second : w.ownerName;
        if (owner.isEmpty()) owner = w.instanceName;
        e.ownerName = owner.isEmpty() ? QStringLiteral("App") : capped(owner);
        e.bundleID = bundle;
        e.title = capped(w.title);
        e.bounds = w.frame;
        e.isMinimized = w.minimized;
        e.isOnActiveSpace = w.sticky || w.desktop < 0 || w.desktop == 0xFFFFFFFFLL || !context.currentDesktop ||
                            w.desktop == *context.currentDesktop;
        e.screenIndex = screenIndex(context.screens, e.bounds);
        out.push_back(std::move(e));
    }
    return out;
}

bool isBlank(const QImage &picture)
{
    if (picture.width() < 5 || picture.height() < 5) return true;
    const QImage small = reduced(picture, 8, 8, false);
    if (small.isNull()) return false;
    long sum = 0;
    int lo = std::numeric_limits<int>::max();
    int hi = std::numeric_limits<int>::min();
    for (int y = 0; y < 8; ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(small.constScanLine(y));
        for (int x = 0; x < 8; ++x) {
            const int v = qRed(row[x]) + qGreen(row[x]) + qBlue(row[x]);
            sum += v;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    return static_cast<double>(sum) / 64.0 < 6 && hi - lo < 6;
}

bool isBlankImage(const QImage &image, const QSizeF &sizeInPoints)
{
    if (image.isNull()) return sizeInPoints.width() < 2 || sizeInPoints.height() < 2;
    return isBlank(image);
}

std::optional<QRect> contentBounds(int sw, int sh, const std::vector<uint8_t> &grey, int t)
{
    if (sw < 5 || sh < 5 || grey.size() < static_cast<size_t>(sw) * static_cast<size_t>(sh)) return std::nullopt;
    auto at = [&](int x, int y) { return static_cast<int>(grey[static_cast<size_t>(y) * sw + x]); };
    int corners[4] = {at(0, 0), at(sw - 1, 0), at(0, sh - 1), at(sw - 1, sh - 1)};
    std::sort(corners, corners + 4);
    const int background = corners[1];
    auto differs = [&](int x, int y) { return std::abs(at(x, y) - background) >= t; };

    const int n = std::min(sw, 48);
    const int rowK = sw < 10 ? 1 : n / 10;
    auto rowHasContent = [&](int y) {
        int count = 0;
        for (int s = 0; s < n; ++s)
            if (differs(n > 1 ? s * (sw - 1) / (n - 1) : 0, y)) ++count;
        return count > rowK;
    };
    const int m = std::min(sh, 48);
    const int colK = sh < 10 ? 1 : m / 10;
    auto columnHasContent = [&](int x) {
        int count = 0;
        for (int s = 0; s < m; ++s)
            if (differs(x, m > 1 ? s * (sh - 1) / (m - 1) : 0)) ++count;
        return count > colK;
    };

    int top = -1;
    for (int y = 0; y <= sh - 2; ++y)
        if (rowHasContent(y)) { top = y; break; }
    int bottom = 0;
    if (top < 0) {
        top = bottom = sh - 1;
    } else {
        bottom = top;
        for (int y = sh - 1; y > top; --y)
            if (rowHasContent(y)) { bottom = y; break; }
    }
    int left = -1;
    for (int x = 0; x <= sw - 2; ++x)
        if (columnHasContent(x)) { left = x; break; }
    int right = 0;
    if (left < 0) {
        left = right = sw - 1;
    } else {
        right = left;
        for (int x = sw - 1; x > left; --x)
            if (columnHasContent(x)) { right = x; break; }
    }
    const QRect box(left, top, right - left + 1, bottom - top + 1);
    if (box.width() < 3 || box.height() < 3 || box.width() * box.height() < 0.02 * sw * sh) return QRect(0, 0, sw, sh);
    return box;
}

QImage trimBorders(const QImage &picture)
{
    const int W = picture.width();
    const int H = picture.height();
    if (W < 9 || H < 9) return picture;
    const int sw = std::min(W, 96);
    const int sh = std::min(H, 64);
    const QImage small = reduced(picture, sw, sh, false);
    if (small.isNull()) return picture;
    std::vector<uint8_t> grey(static_cast<size_t>(sw) * sh);
    for (int y = 0; y < sh; ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(small.constScanLine(y));
        for (int x = 0; x < sw; ++x)
            grey[static_cast<size_t>(y) * sw + x] = static_cast<uint8_t>((qRed(row[x]) + qGreen(row[x]) + qBlue(row[x])) / 3);
    }
    const auto box = contentBounds(sw, sh, grey, 22);
    if (!box) return picture;
    if (static_cast<double>(box->width()) * box->height() / (static_cast<double>(sw) * sh) > 0.88) return picture;
    const double sx = static_cast<double>(W) / sw;
    const double sy = static_cast<double>(H) / sh;
    const int x = static_cast<int>(std::floor(box->x() * sx));
    const int y = static_cast<int>(std::floor(box->y() * sy));
    const int w = static_cast<int>(std::ceil(box->width() * sx));
    const int h = static_cast<int>(std::ceil(box->height() * sy));
    const QRect cut = QRect(x, y, w, h).intersected(QRect(0, 0, W, H));
    if (cut.width() > 8 && cut.height() > 8) {
        const QImage out = picture.copy(cut);
        return out.isNull() ? picture : out;
    }
    return picture;
}

std::optional<QImage> scaleToFit(const QImage &picture, double mw, double mh)
{
    const int W = picture.width();
    const int H = picture.height();
    if (W <= 0 || H <= 0) return picture;
    const double s = std::min({mw / W, mh / H, 1.0});
    const int w = std::max(1, static_cast<int>(std::round(W * s)));
    const int h = std::max(1, static_cast<int>(std::round(H * s)));
    if (static_cast<long long>(w) * h == static_cast<long long>(W) * H) return picture;
    const QImage out = picture.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (out.isNull()) return std::nullopt;
    return out;
}

QImage finishPicture(const QImage &picture, const QSizeF &maxPixelSize)
{
    const QImage trimmed = trimBorders(picture);
    return scaleToFit(trimmed, maxPixelSize.width(), maxPixelSize.height()).value_or(trimmed);
}

std::optional<QImage> cropFromDisplay(const QImage &displayPicture, const QRectF &D, const QRectF &F)
{
    const QRectF C = F.intersected(D);
    if (!C.isValid() || C.width() <= 2 || C.height() <= 2) return std::nullopt;
    const int W = displayPicture.width();
    const int H = displayPicture.height();
    const double sx = W / std::max(1.0, D.width());
    const double sy = H / std::max(1.0, D.height());
    // y grows upward in the point space and downward in the picture.
    const double dMaxY = D.y() + D.height();
    const double cMaxY = C.y() + C.height();
    const int x = static_cast<int>(std::floor((C.x() - D.x()) * sx));
    const int y = static_cast<int>(std::floor((dMaxY - cMaxY) * sy));
    const int w = static_cast<int>(std::ceil(C.width() * sx));
    const int h = static_cast<int>(std::ceil(C.height() * sy));
    const QRect cut = QRect(x, y, w, h).intersected(QRect(0, 0, W, H));
    if (cut.width() <= 2 || cut.height() <= 2) return std::nullopt;
    const QImage out = displayPicture.copy(cut);
    if (out.isNull()) return std::nullopt;
    return out;
}

std::optional<int> bestDisplay(const QRectF &windowFrame, const std::vector<QRectF> &displays)
{
    if (displays.empty()) return std::nullopt;
    return screenIndex(displays, windowFrame);
}

}  // namespace WindowPeekCapture
