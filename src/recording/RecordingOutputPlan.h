#pragma once
#include "platform/Displays.h"
#include "platform/WindowList.h"
#include "recording/RecordingConfig.h"

#include <QRect>
#include <QRectF>
#include <QSize>
#include <optional>
#include <vector>

// What a recording captures and how it is written: the filter, the sizes,
// the frame rate and the bit rate.
struct RecordingOutputPlan {
    bool isWindowCapture = false;
    uint32_t windowId = 0;
    QRect sourcePixels;               // display or area, in root pixels (not used for a window)
    std::optional<QRectF> sourceRect;  // the usable crop, in points
    double scale = 1;                 // pixels per point
    QSize sourcePixelSize;            // before the quality cap
    QSize outputSize;                 // even, capped
    int fps = 30;
    int64_t bitRate = 0;              // W × H × 4 × the quality's factor
};

// A crop is used only when both sides exceed 2 points.
bool isUsableCrop(const std::optional<QRectF> &crop);

// `window`, when given, is recorded alone; otherwise `display`, cropped when
// the crop is usable. The crop must then overlap the display.
std::optional<RecordingOutputPlan> planRecordingOutput(const std::vector<DisplayInfo> &displays,
                                                       const DisplayInfo &display, uint32_t requestedDisplayID,
                                                       const std::optional<QRectF> &cropRect,
                                                       const std::optional<WindowInfo> &window,
                                                       const RecordingConfig &config);
