#pragma once
#include "shared/CaptureErrors.h"
#include "shared/ClipExportRequest.h"
#include "shared/PersonSegmenter.h"

#include <atomic>
#include <expected>

// The GIF road of Save as, as ClipExporter::exportGIF describes it.
namespace ClipGifExporter {

std::expected<void, AnyCaptureError> exportGIF(const ClipExportRequest &request, PersonSegmenter *segmenter,
                                               const std::atomic<bool> *cancel);

}  // namespace ClipGifExporter
