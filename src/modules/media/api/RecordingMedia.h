#pragma once
#include "modules/media/api/PersonSegmenter.h"

// What the recorder needs of FFmpeg.
class RecordingMedia {
public:
    virtual ~RecordingMedia() = default;
    // A person segmentation engine for the calling thread (defined beside the engine).
    virtual PersonSegmenterLoad personSegmenter() const;
};
