#pragma once
#include "shared/SubtitleCue.h"

#include <QImage>
#include <QRectF>
#include <QStringList>
#include <vector>

class QPaintDevice;

// Draws the caption in effect into a video frame: up to three centred lines
// of white semibold text on a rounded translucent black banner near the
// bottom edge.
namespace SubtitleBurnInCompositor {

struct Layout {
    // In frame pixels with the origin at the frame's lower-left corner, y up.
    QRectF banner;
    double fontSize = 0;
    QStringList lines;
    double lineHeight = 0;
    double padX = 0;
    double padY = 0;

    bool operator==(const Layout &) const = default;
};

// `device` is what the text is measured for; without one, a reference
// device of 72 dots per inch, on which one point is one pixel.
Layout layout(const QString &text, int maxCharactersPerLine, double width, double height,
              const QPaintDevice *device = nullptr);

// The frame itself (shared, untouched) when no cue with text covers t,
// otherwise a new frame with the caption drawn.
QImage burnIn(const QImage &frame, const std::vector<SubtitleCue> &cues, double t);
// The same drawing into a frame the caller owns (no copy); false when no
// caption covers t.
bool drawCaption(QImage &frame, const std::vector<SubtitleCue> &cues, double t);

// A deep copy of the frame's pixels; a null image when it can't be made.
QImage cgCompatibleCopy(const QImage &frame);

}  // namespace SubtitleBurnInCompositor
