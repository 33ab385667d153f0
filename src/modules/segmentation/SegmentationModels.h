#pragma once
#include <QString>

// Where the selfie segmentation models are: $VELLUMARK_MODEL_DIR when set;
// else, for a module in the build tree, the folder setup fills in the
// sources; else the installed data folder beside the module's own.
namespace segmentationmodels {

QString directory();
// The model for pictures wider than about 3:2 (144 × 256) and the one for
// the rest (256 × 256).
inline constexpr const char *landscapeFile = "selfie_segmentation_landscape.tflite";
inline constexpr const char *squareFile = "selfie_segmentation.tflite";
// Their SHA-256 sums as pinned (share/vellumark/models/SHA256SUMS), in hex.
inline constexpr const char *landscapeSum = VELLUMARK_LANDSCAPE_MODEL_SHA256;
inline constexpr const char *squareSum = VELLUMARK_SQUARE_MODEL_SHA256;

}  // namespace segmentationmodels
