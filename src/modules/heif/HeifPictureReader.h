#pragma once
#include "shared/MediaFileError.h"

#include <QImage>
#include <QSize>
#include <expected>
#include <optional>

class QIODevice;

// HEIC/HEIF pictures through libheif, read from an open, seekable device as
// libheif asks for its parts.

// The primary picture's width and height from its boxes (never the coded
// picture); none when libheif can't read them.
std::optional<QSize> heifPrimarySize(QIODevice &device);

// The primary picture as premultiplied ARGB32, upright (the container's
// rotation and mirroring applied by the decoder); never decoded above the
// media pixel cap.
std::expected<QImage, MediaFileError> heifPrimaryPicture(QIODevice &device);
