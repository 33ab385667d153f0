/*
 * Translates the webcam settings of a recording, many of them plain strings, into the typed style
 * the compositor draws with. Text that names no known value falls back to a default, so this can't
 * fail.
 */
#include "shared/WebcamPiPLayout.h"
#include "recording/RecordingConfig.h"

#include <cmath>

WebcamPiPCompositor::Style WebcamPiPCompositor::Style::fromRecordingConfig(const RecordingConfig &config)
{
    Style s;
    s.corner = pipFromRaw<WebcamPiPLayout::Corner>(config.webcamCorner).value_or(WebcamPiPLayout::Corner::bottomTrailing);
    // Anything but "small" or "large", an empty string included, means medium.
    s.size = config.webcamSize == QLatin1String("small")   ? WebcamPiPLayout::SizePreset::small
             : config.webcamSize == QLatin1String("large") ? WebcamPiPLayout::SizePreset::large
                                                           : WebcamPiPLayout::SizePreset::medium;
    // NaN and negative margins count as 0; -5 gives 0, 12 stays 12.
    s.margin = (std::isnan(config.webcamMargin) || config.webcamMargin < 0) ? 0 : config.webcamMargin;
    s.shape = config.webcamShape == QLatin1String("circle") ? WebcamPiPShape::circle : WebcamPiPShape::roundedRect;
    s.background = pipFromRaw<WebcamPiPBackground>(config.webcamBackground).value_or(WebcamPiPBackground::none);
    s.backgroundColorHex = config.webcamBackgroundColorHex;
    s.blurRadius = config.webcamBlurRadius;
    s.opacity = config.webcamOpacity;
    s.borderWidth = (std::isnan(config.webcamBorderWidth) || config.webcamBorderWidth < 0) ? 0 : config.webcamBorderWidth;
    s.borderColorHex = QStringLiteral("FFFFFF");
    s.borderStyle = WebcamPiPBorderStyle::solid;
    s.mirror = config.webcamMirror;
    // With no custom centre set, the place follows from corner and margin.
    s.customCenterNormalized.reset();
    s.hidden = false;
    return s;
}
