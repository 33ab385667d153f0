#pragma once

// What the clip editor and its exports need of FFmpeg and the speech recogniser.
class ClipMedia {
public:
    virtual ~ClipMedia() = default;
};
