#pragma once
#include "shared/MediaFileError.h"

#include <QImage>
#include <QSize>
#include <expected>
#include <optional>

class QIODevice;

// Reading HEIC/HEIF pictures (libheif, in a module of its own) from an open,
// seekable device. Each call reads the device: never on the GUI thread.
class HeifPictures {
public:
    virtual ~HeifPictures() = default;
    // The primary picture's size from its boxes alone; none when they can't
    // be read.
    virtual std::optional<QSize> heifSize(QIODevice &device) const = 0;
    // The primary picture as premultiplied ARGB32, upright, never decoded
    // above the media pixel cap.
    virtual std::expected<QImage, MediaFileError> heifPicture(QIODevice &device) const = 0;
};
