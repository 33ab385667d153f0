#pragma once
#include "capture/CaptureErrors.h"
#include "media/ClipExportRequest.h"

#include <atomic>
#include <expected>

// The GIF road of Save as, as ClipExporter::exportGIF describes it.
namespace ClipGifExporter {

std::expected<void, AnyCaptureError> exportGIF(const ClipExportRequest &request, const std::atomic<bool> *cancel);

}  // namespace ClipGifExporter
