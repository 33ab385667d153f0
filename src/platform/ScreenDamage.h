#pragma once
#include "platform/ScreenGrabber.h"

#include <QRect>
#include <cstdint>
#include <expected>
#include <vector>

// Rows [top, bottom) of a recorded area, counted from its top.
struct RowSpan {
    int top = 0;
    int bottom = 0;
    int height() const { return bottom - top; }
    friend bool operator==(const RowSpan &, const RowSpan &) = default;
};

// Sorts spans and joins those that overlap or lie less than `gap` rows
// apart; spans are clamped to [0, height) and empty ones dropped.
std::vector<RowSpan> mergeRowSpans(std::vector<RowSpan> spans, int height, int gap = 0);

// Reads one fixed area of the screen frame after frame into a buffer that
// keeps its pixels between frames, and asks the display server only for the
// rows drawn into since the frame before: a still desktop costs no reading.
// One instance belongs to one thread.
class ScreenDamage {
public:
    virtual ~ScreenDamage() = default;
    // Starts following `area` (root pixels). False when the server can't
    // say what changed or can't share memory: the caller then reads whole
    // pictures.
    virtual bool start(const QRect &area) = 0;
    // The rectangles of the area (area pixels) drawn into since the last
    // call; the whole area on the first call.
    virtual std::expected<std::vector<QRect>, GrabError> takeChanges() = 0;
    // Reads these rows of the area into the buffer; the others keep what
    // they had.
    virtual std::expected<void, GrabError> readRows(const std::vector<RowSpan> &rows) = 0;
    // The area's pixels: 32-bit BGRX rows of width × 4 bytes, valid until
    // the next start() or the end of the instance.
    virtual uint8_t *pixels() = 0;
};
