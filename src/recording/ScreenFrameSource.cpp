/*
 * Takes pictures of a screen area or a window, draws the pointer into them and lists in m_changed
 * the rectangles that may differ from the picture before. A window, or an area without change
 * tracking, is read whole by grab; with tracking, grabChanges updates a kept picture and reads
 * only the rows it needs. The kept picture still holds the pointer drawn last time, so that state
 * must stay in step with the pixels. An error means the source is lost, while an empty result only
 * means there is no new picture this time.
 */
#include "recording/ScreenFrameSource.h"

#include "platform/Platform.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int64_t kDisplayCheckNs = 500'000'000;
// Changed rows this close together are read in one request: a request costs
// more than a few rows of pixels.
constexpr int kJoinRows = 16;

// Root pixels to picture coordinates. The result may reach past the picture's edges, so users of
// it clip.
QRect localRect(const PointerImage &cursor, QPoint origin)
{
    return QRect(cursor.topLeft - origin, QSize(cursor.width, cursor.height));
}

// The pixels are compared too: a pointer can change its image without moving or changing size.
bool samePointer(const PointerImage &a, const PointerImage &b)
{
    return a.topLeft == b.topLeft && a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

}  // namespace

// The callers here use -3805 for a lost server connection and -3815 for a display or window that
// is gone.
SystemError recordingStreamError(int code, const QString &text)
{
    SystemError e;
    e.domain = kStreamErrorDomain;
    e.code = code;
    e.localizedDescription = text;
    e.description = QStringLiteral("Error Domain=%1 Code=%2 \"%3\"").arg(e.domain).arg(code).arg(text);
    return e;
}

ScreenFrameSource::ScreenFrameSource(const RecordingOutputPlan &plan, uint32_t frameWindowId, bool showCursor,
                                     std::shared_ptr<DisplayProvider> displays, uint32_t displayID, bool followChanges)
    : m_plan(plan), m_window(frameWindowId ? frameWindowId : plan.windowId), m_showCursor(showCursor),
      m_displays(std::move(displays)), m_displayID(displayID), m_reader(platform::makeScreenReader()),
      m_pointer(platform::makePointerImageSource())
{
    if (m_showCursor && m_reader->isConnected() && !m_pointer->isAvailable()) m_showCursor = false;
    if (followChanges && !m_plan.isWindowCapture) {
        m_damage = platform::makeScreenDamage();
        // When tracking cannot start, m_damage stays empty and grab falls back to reading the
        // whole area.
        if (!m_damage->start(m_plan.sourcePixels)) m_damage.reset();
    }
}

ScreenFrameSource::~ScreenFrameSource() = default;

// Reads the area once and drops both the pixels and any failure. Window capture and change
// tracking skip this.
void ScreenFrameSource::prime()
{
    if (!m_plan.isWindowCapture && !m_damage) (void)m_reader->read(m_plan.sourcePixels);
}

std::optional<SystemError> ScreenFrameSource::checkDisplay(int64_t nowNs)
{
    // Between checks this returns at once, so it can be called often. A closed window is noticed
    // in grab instead.
    if (m_plan.isWindowCapture || nowNs < m_nextDisplayCheckNs) return std::nullopt;
    m_nextDisplayCheckNs = nowNs + kDisplayCheckNs;
    if (!m_reader->isConnected())
        return recordingStreamError(-3805, QStringLiteral("The connection to the X server was lost."));
    const auto ds = m_displays->displays();
    if (std::none_of(ds.begin(), ds.end(), [&](const DisplayInfo &d) { return d.id == m_displayID; }))
        return recordingStreamError(-3815, QStringLiteral("The recorded display was disconnected."));
    return std::nullopt;
}

std::expected<std::optional<QImage>, SystemError> ScreenFrameSource::grab()
{
    if (m_damage) return grabChanges();
    QPoint origin = m_plan.sourcePixels.topLeft();
    QImage picture;
    if (m_plan.isWindowCapture) {
        auto grabbed = m_reader->grabWindow(m_window);
        if (!grabbed) {
            // The window is looked up only while the server may still answer; the answer tells a
            // closed window, which ends the recording, from a hidden one.
            const WindowPresence state =
                grabbed.error() == GrabError::noServer ? WindowPresence::noServer : m_reader->windowPresence(m_window);
            if (state == WindowPresence::gone)
                return std::unexpected(recordingStreamError(-3815, QStringLiteral("The recorded window was closed.")));
            if (state == WindowPresence::noServer)
                return std::unexpected(
                    recordingStreamError(-3805, QStringLiteral("The connection to the X server was lost.")));
            return std::optional<QImage>();  // minimised or unmapped for now: no new picture
        }
        m_windowPicture = std::move(*grabbed);
        // This QImage constructor does not copy: the pixels belong to m_windowPicture, which must
        // outlive the picture's use. The next successful window grab replaces them.
        picture = QImage(m_windowPicture.bits(), m_windowPicture.width(), m_windowPicture.height(),
                         static_cast<qsizetype>(m_windowPicture.bytesPerLine()), QImage::Format_RGB32);
        if (m_showCursor && m_reader->isConnected()) {
            // The pointer's position is in root pixels and the window may have moved, so its
            // corner is asked for at each grab. Without an answer the plan's corner stands.
            if (auto pos = m_reader->windowOrigin(m_window)) origin = *pos;
        }
    } else {
        auto pixels = m_reader->read(m_plan.sourcePixels);
        if (!pixels) {
            if (pixels.error() == GrabError::noServer || !m_reader->isConnected())
                return std::unexpected(
                    recordingStreamError(-3805, QStringLiteral("The connection to the X server was lost.")));
            if (pixels.error() == GrabError::outsideScreen)
                return std::unexpected(
                    recordingStreamError(-3815, QStringLiteral("The recorded display was disconnected.")));
            return std::optional<QImage>();
        }
        picture = QImage(*pixels, m_plan.sourcePixels.width(), m_plan.sourcePixels.height(),
                         static_cast<qsizetype>(m_plan.sourcePixels.width()) * 4, QImage::Format_RGB32);
    }
    if (m_showCursor && m_reader->isConnected() && m_pointer->read(m_cursor)) drawPointer(picture, origin, m_cursor);
    // Nothing is compared on this path, so the whole picture counts as changed.
    m_changed.assign(1, picture.rect());
    return std::optional<QImage>(std::move(picture));
}

// The order matters: take the changes, add the old pointer's place, read the rows, then draw the
// pointer. Drawing before the read would lose it under fresh pixels.
std::expected<std::optional<QImage>, SystemError> ScreenFrameSource::grabChanges()
{
    const QRect area = m_plan.sourcePixels;
    const QPoint origin = area.topLeft();
    m_changed.clear();
    auto failed = [&](GrabError error) -> std::expected<std::optional<QImage>, SystemError> {
        // What was taken as changed is not in the picture: all of it is read
        // next time.
        m_readAll = true;
        if (error == GrabError::noServer || !m_reader->isConnected())
            return std::unexpected(recordingStreamError(-3805, QStringLiteral("The connection to the X server was lost.")));
        return std::optional<QImage>();
    };
    auto changed = m_damage->takeChanges();
    if (!changed) return failed(changed.error());
    std::vector<QRect> changes = std::move(*changed);
    if (m_readAll) {
        changes.assign(1, QRect(QPoint(0, 0), area.size()));
        // With no pointer counted as drawn, a visible one differs from the last state below and is
        // drawn again.
        m_cursorDrawn = false;  // read over
    }

    // Whole rows are read: they land in place in the kept picture.
    auto rowsOf = [&] {
        std::vector<RowSpan> rows;
        rows.reserve(changes.size());
        // QRect::bottom() is the last row inside, while a RowSpan ends one past it: top 10 and
        // height 5 give bottom() 14 and the span 10 to 15.
        for (const QRect &r : changes) rows.push_back({r.top(), r.bottom() + 1});
        return mergeRowSpans(std::move(rows), area.height(), kJoinRows);
    };
    std::vector<RowSpan> reads = rowsOf();

    // The pointer is drawn into the kept picture: where it was is read
    // again before it is drawn anew, also when rows under it are read.
    bool redraw = false, have = false;
    if (m_showCursor) {
        have = m_pointer->read(m_cursor);
        // Unchanged means hidden both times, or shown both times with the same place and image.
        const bool same = have == m_cursorDrawn && (!have || samePointer(m_cursor, m_drawnCursor));
        bool under = false;
        if (m_cursorDrawn) {
            const QRect was = localRect(m_drawnCursor, origin);
            // The pointer's last row is inclusive and the span's end is not: a pointer on rows 20
            // to 29 meets the span 29 to 40, but not 30 to 40.
            under = std::any_of(reads.begin(), reads.end(),
                                [&](const RowSpan &r) { return r.top <= was.bottom() && was.top() < r.bottom; });
            if (!same || under) {
                // Reading the old place wipes the pointer off the kept picture. Drawing over a
                // half-transparent one left there would blend it twice.
                changes.push_back(was);
                reads = rowsOf();
            }
        }
        redraw = !same || under;
    }
    // With no changes and the same pointer nothing is read, and the kept picture is returned with
    // m_changed empty.
    if (!reads.empty()) {
        if (auto ok = m_damage->readRows(reads); !ok) return failed(ok.error());
    }
    // Cleared only once the rows have arrived, so a failed read is followed by another full one.
    m_readAll = false;
    QImage picture(m_damage->pixels(), area.width(), area.height(), static_cast<qsizetype>(area.width()) * 4,
                   QImage::Format_RGB32);
    if (redraw) {
        // Stays false when the pointer is now hidden, so the next grab does not look for it in the
        // picture.
        m_cursorDrawn = false;
        if (have) {
            drawPointer(picture, origin, m_cursor);
            changes.push_back(localRect(m_cursor, origin));
            // What was just drawn becomes the state to compare with next time. The swap avoids
            // copying the pixels, and m_cursor is read anew before it is used again.
            std::swap(m_cursor, m_drawnCursor);
            m_cursorDrawn = true;
        }
    }
    // Rows read beyond the changes hold what they held before: only the
    // changes differ from the picture before.
    m_changed.clear();
    // A pointer partly over the edge is cut to the picture; one wholly outside adds nothing.
    for (const QRect &r : changes)
        if (const QRect c = r.intersected(picture.rect()); !c.isEmpty()) m_changed.push_back(c);
    return std::optional<QImage>(std::move(picture));
}

// Draws the pointer into a frame whose top-left corner is at `origin` in
// root pixels. The cursor image is premultiplied ARGB.
void ScreenFrameSource::drawPointer(QImage &frame, QPoint origin, const PointerImage &cursor)
{
    const uint32_t *pixels = cursor.pixels.data();
    const int cw = cursor.width, ch = cursor.height;
    const int left = cursor.topLeft.x() - origin.x();
    const int top = cursor.topLeft.y() - origin.y();
    for (int y = 0; y < ch; ++y) {
        const int fy = top + y;
        // Clipping is done per row and per pixel, so a pointer may hang over any edge, with left
        // or top negative.
        if (fy < 0 || fy >= frame.height()) continue;
        auto *row = reinterpret_cast<uint32_t *>(frame.scanLine(fy));
        for (int x = 0; x < cw; ++x) {
            const int fx = left + x;
            if (fx < 0 || fx >= frame.width()) continue;
            const uint32_t s = pixels[y * cw + x];
            const uint32_t a = s >> 24;
            if (a == 0) continue;
            const uint32_t d = row[fx];
            const uint32_t inv = 255 - a;
            auto channel = [&](int shift) {
                const uint32_t sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
                // The source colour already carries its alpha, so only the picture below is
                // scaled; 127 rounds to nearest. With alpha 128, source 100 and picture 200: 100 +
                // (200 * 127 + 127) / 255 = 200. The cap keeps a sum over 255 from spilling into
                // the next channel.
                return std::min<uint32_t>(255, sc + (dc * inv + 127) / 255) << shift;
            };
            // Format_RGB32 expects the top byte to be 0xFF, so the result is written opaque
            // whatever the pointer's alpha.
            row[fx] = 0xFF000000u | channel(16) | channel(8) | channel(0);
        }
    }
}
