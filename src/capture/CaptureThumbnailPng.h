#pragma once
#include <QImage>
#include <QSize>

#include <optional>

class QIODevice;

// Reads a PNG picture straight into its thumbnail: rows are decoded one at a
// time and averaged into the smaller picture as they come, so a picture at
// the pixel cap costs one of its rows, not its whole size, to show.
class CaptureThumbnailPng {
public:
    // The thumbnail fitting within maxSide × maxSide, premultiplied. None
    // when the data is no PNG this reader takes row by row (interlaced, or
    // carrying an orientation): the caller then uses the general reader.
    // A picture above the pixel cap, or one whose data breaks off, gives an
    // empty image.
    static std::optional<QImage> read(QIODevice &device, int maxSide);

    // Whether the data starts as a PNG does.
    static bool isPng(const QByteArray &head);
};
