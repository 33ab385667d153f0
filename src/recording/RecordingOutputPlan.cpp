/*
 * Works out the geometry and bit rate of a recording before anything is captured. It first settles
 * one scale for the whole plan, then measures the source (a window, a crop or a full display) in
 * pixels at that scale, and last derives the output size and bit rate from the source size.
 * Lengths in points and in pixels are both in use here, so each step has to convert before it
 * combines them.
 */
#include "recording/RecordingOutputPlan.h"

#include <cmath>

bool isUsableCrop(const std::optional<QRectF> &crop)
{
    // Exactly 2 is too small: a crop of 2 × 500 is ignored and the full display is planned
    // instead.
    return crop && crop->width() > 2 && crop->height() > 2;
}

namespace {
int roundedSide(double v)
{
    const double r = std::round(v);
    // Never less than 2, so a vanishing side still gives a frame: 0.4 becomes 2, 101.5 becomes
    // 102.
    return r < 2 ? 2 : static_cast<int>(r);
}
}  // namespace

std::optional<RecordingOutputPlan> planRecordingOutput(const std::vector<DisplayInfo> &displays,
                                                       const DisplayInfo &display, uint32_t requestedDisplayID,
                                                       const std::optional<QRectF> &cropRect,
                                                       const std::optional<WindowInfo> &window,
                                                       const RecordingConfig &config)
{
    RecordingOutputPlan plan;
    plan.fps = static_cast<int>(config.effectiveFPS());
    double base = 0;
    double filterScale = 1;
    if (window) {
        plan.isWindowCapture = true;
        plan.windowId = window->id;
        for (const auto &d : displays)
            if (d.frame.intersects(window->frame)) {
                // The first display in the list that the window touches decides, not the one
                // showing most of it.
                base = d.scale;
                filterScale = d.scale;
                break;
            }
    } else {
        for (const auto &d : displays)
            if (d.id == requestedDisplayID) {
                base = d.scale;
                break;
            }
        filterScale = display.scale;
    }
    // The scale of an unknown screen counts as 1.
    if (base <= 0) base = 1;
    // The largest scale wins, so the source isn't planned below the finer screen's detail: 1 and 2
    // give 2, and nothing goes below 1.
    plan.scale = std::max({base, filterScale, 1.0});
    const double s = plan.scale;

    if (window) {
        plan.sourcePixelSize = QSize(roundedSide(window->frame.width() * s), roundedSide(window->frame.height() * s));
    } else if (isUsableCrop(cropRect)) {
        const QRectF bounds(0, 0, display.pixelFrame.width() / display.scale, display.pixelFrame.height() / display.scale);
        // The crop is in points from the display's corner, so it is cut to the display's size in
        // points. One lying wholly outside leaves nothing to record.
        const QRectF crop = cropRect->normalized().intersected(bounds);
        if (crop.width() <= 0 || crop.height() <= 0) return std::nullopt;
        plan.sourceRect = crop;
        plan.sourcePixelSize = QSize(roundedSide(crop.width() * s), roundedSide(crop.height() * s));
        const double ds = display.scale > 0 ? display.scale : 1.0;
        // The edges are rounded, not the width. QRect's second corner is inclusive, hence the - 1:
        // at scale 2, edges at 10.25 and 110.25 become 21 and 221, so pixels 21 to 220, 200 wide.
        const QRect px(QPoint(static_cast<int>(std::lround(crop.left() * ds)), static_cast<int>(std::lround(crop.top() * ds))),
                       QPoint(static_cast<int>(std::lround(crop.right() * ds)) - 1,
                              static_cast<int>(std::lround(crop.bottom() * ds)) - 1));
        // Moves the area from the display's corner to its place among all displays, then trims
        // what rounding pushed over the edge.
        plan.sourcePixels = px.translated(display.pixelFrame.topLeft()).intersected(display.pixelFrame);
    } else {
        const double ds = display.scale > 0 ? display.scale : 1.0;
        // Back to points, then up to the plan's scale: 1920 pixels at scale 1 give 3840 when the
        // plan's scale is 2.
        plan.sourcePixelSize = QSize(roundedSide(display.pixelFrame.width() / ds * s),
                                     roundedSide(display.pixelFrame.height() / ds * s));
        plan.sourcePixels = display.pixelFrame;
    }
    plan.outputSize = cappedOutputSize(RecordingQualityInfo::maxLongSide(config.quality), plan.sourcePixelSize.width(),
                                       plan.sourcePixelSize.height());
    // Multiplied as doubles so large sizes can't overflow an int. 1920 × 1080 gives 8,294,400
    // before the quality's factor.
    plan.bitRate = static_cast<int64_t>(static_cast<double>(plan.outputSize.width()) * plan.outputSize.height() * 4.0 *
                                        RecordingQualityInfo::bitrateFactor(config.quality));
    return plan;
}
