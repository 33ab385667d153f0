#pragma once
#include "shared/CaptureErrors.h"
#include "shared/ClipExportRequest.h"
#include "shared/PersonSegmenter.h"

#include <atomic>
#include <expected>

// The movie road of Save as (MP4, MOV, M4V), as ClipExporter::exportVideo
// describes it.
namespace ClipMovieExport {

std::expected<void, AnyCaptureError> exportVideo(const ClipExportRequest &request, PersonSegmenter *segmenter,
                                                 const ClipExportProgress &onProgress, const std::atomic<bool> *cancel);

}  // namespace ClipMovieExport
