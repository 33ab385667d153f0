#pragma once

// What the rest of the app needs to look into media files.
class MediaFiles {
public:
    virtual ~MediaFiles() = default;
};
