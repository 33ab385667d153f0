#pragma once
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <expected>
#include <functional>

class HeifPictures;
class QIODevice;

// Decoding pictures from outside, the one way every reader of a picture file
// does it: the format is told by the content (never the name), HEIC/HEIF
// through libheif in the media module, upright as the file's orientation says, and no picture
// above the media pixel cap (MediaPixelCap.h) is ever decoded: its size is
// read from the header first. The device must be open, readable and
// seekable; reading whole files (and which files) is the caller's part.
namespace picturefile {

enum class Error {
    tooLarge,     // wider or taller than kMaxMediaPixelSide
    undecodable,  // not a picture that can be read
    readerMissing,  // HEIC/HEIF while the media module (libheif) can't be opened
};

// For readerMissing, why the HEIC reader can't be had once it was tried.
QString errorText(Error e);

// Where HEIC/HEIF pictures are read: handed in once by the composition root
// (libheif sits in a module of its own), never reached from here. `open`
// gives the reader, opening it the first time (it blocks, and is only asked
// on workers), or nullptr; `whyUnavailable` never blocks: the sentence for
// the user once opening failed, else empty. Until one is set HEIC pictures
// are readerMissing.
struct HeifReader {
    std::function<const HeifPictures *()> open;
    std::function<QString()> whyUnavailable;
};
void setHeifReader(HeifReader reader);

// Whether the bytes start like a HEIC/HEIF file libheif can read (told
// without it).
bool isHeif(const QByteArray &head);

// Width and height in pixels, upright, from the header alone (a HEIC file's
// boxes, never its coded picture). An invalid size when the format keeps it
// elsewhere; undecodable when no reader knows the content. Not checked
// against the cap.
std::expected<QSize, Error> headerSize(QIODevice &device);

// The whole picture as premultiplied ARGB32, upright.
std::expected<QImage, Error> decode(QIODevice &device);

// The picture reduced to at most `maxSide` pixels on its longer side (never
// enlarged), upright, for previews.
std::expected<QImage, Error> thumbnail(QIODevice &device, int maxSide);

}  // namespace picturefile
