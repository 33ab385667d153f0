#pragma once

// What the recorder needs of FFmpeg.
class RecordingMedia {
public:
    virtual ~RecordingMedia() = default;
};
