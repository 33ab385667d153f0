#pragma once
#include "modules/segmentation/TfliteModel.h"

#include <QString>
#include <expected>
#include <opencv2/dnn.hpp>

// Rebuilds a TFLite graph as an OpenCV network, layer by layer: OpenCV of
// this generation has no reader for the format. Activations change from
// TFLite's NHWC to OpenCV's NCHW, so weights are reordered on the way; the
// half-float constants behind DEQUANTIZE become float layers' weights.
// Only the operators the selfie models use are known; any other refuses
// the model with its name.
struct TfliteNet {
    cv::dnn::Net net;
    int inputHeight = 0, inputWidth = 0, inputChannels = 0;
    cv::String outputName;
};

std::expected<TfliteNet, QString> buildTfliteNet(const TfliteModel &model);
