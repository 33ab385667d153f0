#pragma once
#include "shared/MediaFileError.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <expected>
#include <optional>

class QIODevice;

// What the rest of the app needs to look into media files. Every call reads
// the file, locally only (see LocalMediaFile): call it off the GUI thread.
class MediaFiles {
public:
    virtual ~MediaFiles() = default;

    // The movie's picture at 0.1 s (its last one when it is shorter), upright
    // and with its sample aspect applied, fitting within maxSide × maxSide and
    // never enlarged. None without a picture stream, for anything unreadable,
    // and for a picture above the media pixel cap (never decoded).
    virtual std::optional<QImage> firstPicture(const QString &path, int maxSide) const = 0;

    // The length in seconds of a file worth importing as a recording: one
    // with a picture or sound stream a decoder here reads. 1.0 when its
    // length is unknown or not a positive finite number.
    virtual std::expected<double, MediaFileError> importableLength(const QString &path) const = 0;
};
