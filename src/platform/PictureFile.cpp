#include "platform/PictureFile.h"

#include "shared/HeifPictures.h"
#include "shared/MediaPixelCap.h"

#include <QIODevice>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace picturefile {

namespace {

// As many megabytes as a picture at the cap takes as 32-bit pixels: Qt's
// readers refuse more, also where the header told no size.
constexpr int kAllocationLimitMB = int(qint64(kMaxMediaPixelSide) * kMaxMediaPixelSide * 4 / (1024 * 1024));

// HEIC/HEIF goes through libheif in a module, opened on the first such
// picture (this runs on workers): the app starts without libheif and its
// decoders, and without them only these pictures can't be read.
struct InstalledHeifReader {
    std::mutex lock;
    HeifReader reader;
};

InstalledHeifReader &installed()
{
    static InstalledHeifReader instance;
    return instance;
}

HeifReader currentHeifReader()
{
    InstalledHeifReader &i = installed();
    std::lock_guard held(i.lock);
    return i.reader;
}

const HeifPictures *heifReader()
{
    const HeifReader reader = currentHeifReader();
    return reader.open ? reader.open() : nullptr;
}

Error fromMediaFileError(MediaFileError e) { return e == MediaFileError::tooLarge ? Error::tooLarge : Error::undecodable; }

std::expected<QImage, Error> decodeHeif(QIODevice &device)
{
    const HeifPictures *reader = heifReader();
    if (!reader) return std::unexpected(Error::readerMissing);
    auto image = reader->heifPicture(device);
    if (!image) return std::unexpected(fromMediaFileError(image.error()));
    return std::move(*image);
}

// A reader that picks its format from the content and turns the picture
// upright; none when no reader knows the content.
std::unique_ptr<QImageReader> readerFor(QIODevice &device)
{
    if (!device.seek(0)) return nullptr;
    auto reader = std::make_unique<QImageReader>(&device);
    reader->setDecideFormatFromContent(true);
    reader->setAutoTransform(true);
    reader->setAllocationLimit(kAllocationLimitMB);
    if (!reader->canRead()) return nullptr;
    return reader;
}

QSize fitWithin(QSize size, int side)
{
    if (size.width() <= side && size.height() <= side) return size;
    const double k = double(side) / std::max(size.width(), size.height());
    return QSize(std::max(1, int(std::lround(size.width() * k))), std::max(1, int(std::lround(size.height() * k))));
}

}  // namespace

QString errorText(Error e)
{
    if (e == Error::tooLarge) return mediaTooLargeText();
    if (e == Error::readerMissing) {
        const HeifReader reader = currentHeifReader();
        if (const QString why = reader.whyUnavailable ? reader.whyUnavailable() : QString(); !why.isEmpty()) return why;
    }
    return QStringLiteral("It isn’t a picture that can be read.");
}

void setHeifReader(HeifReader reader)
{
    InstalledHeifReader &i = installed();
    std::lock_guard held(i.lock);
    i.reader = std::move(reader);
}

bool isHeif(const QByteArray &head)
{
    // An ISO media file whose first box is its file type, of a main brand
    // the reader decodes: HEVC-coded HEIF stills or AVIF.
    if (head.size() < 12 || head.mid(4, 4) != "ftyp") return false;
    const QByteArray brand = head.mid(8, 4);
    return brand == "heic" || brand == "heix" || brand == "avif";
}

std::expected<QSize, Error> headerSize(QIODevice &device)
{
    if (!device.seek(0)) return std::unexpected(Error::undecodable);
    if (isHeif(device.peek(64))) {
        const HeifPictures *reader = heifReader();
        if (!reader) return std::unexpected(Error::readerMissing);
        const std::optional<QSize> size = reader->heifSize(device);
        if (!size) return std::unexpected(Error::undecodable);
        return *size;
    }
    const auto reader = readerFor(device);
    if (!reader) return std::unexpected(Error::undecodable);
    QSize size = reader->size();
    // A turned EXIF orientation swaps the sides the header gives.
    if (size.isValid() && reader->transformation().testFlag(QImageIOHandler::TransformationRotate90)) size.transpose();
    return size;
}

std::expected<QImage, Error> decode(QIODevice &device)
{
    if (!device.seek(0)) return std::unexpected(Error::undecodable);
    if (isHeif(device.peek(64))) return decodeHeif(device);
    const auto reader = readerFor(device);
    if (!reader) return std::unexpected(Error::undecodable);
    // The cap is square: whether the sides are turned doesn't matter.
    if (exceedsMediaPixelCap(reader->size())) return std::unexpected(Error::tooLarge);
    QImage image = reader->read();
    if (image.isNull()) return std::unexpected(Error::undecodable);
    if (exceedsMediaPixelCap(image.size())) return std::unexpected(Error::tooLarge);
    if (image.format() != QImage::Format_ARGB32_Premultiplied) image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return image;
}

std::expected<QImage, Error> thumbnail(QIODevice &device, int maxSide)
{
    if (!device.seek(0)) return std::unexpected(Error::undecodable);
    QImage image;
    if (isHeif(device.peek(64))) {
        auto decoded = decodeHeif(device);
        if (!decoded) return std::unexpected(decoded.error());
        image = std::move(*decoded);
    } else {
        const auto reader = readerFor(device);
        if (!reader) return std::unexpected(Error::undecodable);
        const QSize stored = reader->size();
        if (exceedsMediaPixelCap(stored)) return std::unexpected(Error::tooLarge);
        // Readers that can reduce while decoding (JPEG) never hold the whole picture.
        if (stored.isValid()) reader->setScaledSize(fitWithin(stored, maxSide));
        image = reader->read();
        if (image.isNull()) return std::unexpected(Error::undecodable);
    }
    if (image.width() > maxSide || image.height() > maxSide)
        image = image.scaled(fitWithin(image.size(), maxSide), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

}  // namespace picturefile
