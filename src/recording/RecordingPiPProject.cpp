/*
 * Turns the webcam settings of a recording into an editable project whose layout is a single
 * keyframe at time 0. Shape, background and border values are carried over as set, while the
 * margin is cleaned up.
 */
#include "shared/WebcamPiPEditProject.h"
#include "recording/RecordingConfig.h"

#include <QUuid>
#include <cmath>

WebcamPiPEditProject WebcamPiPEditProject::fromRecordingConfig(const RecordingConfig &config)
{
    WebcamPiPEditProject p;
    p.editable = true;
    p.shape = config.webcamShape;
    p.background = config.webcamBackground;
    p.backgroundColorHex = config.webcamBackgroundColorHex;
    p.blurRadius = config.webcamBlurRadius;
    p.opacity = config.webcamOpacity;
    p.borderWidth = config.webcamBorderWidth;  // kept as set; limited when a style is made
    p.borderColorHex = QStringLiteral("FFFFFF");
    p.borderStyle = QStringLiteral("solid");
    p.mirror = config.webcamMirror;
    WebcamPiPKeyframe first;
    first.id = QUuid::createUuid();
    first.time = 0;
    first.corner = config.webcamCorner;
    first.size = config.webcamSize;
    // NaN needs its own test, as it compares false with everything and would pass `< 0`.
    first.margin = std::isnan(config.webcamMargin) || config.webcamMargin < 0 ? 0 : config.webcamMargin;
    p.keyframes = {first};
    return p;
}
