/*
 * Passes picture requests on to the media module's reader, which does the decoding; open() builds
 * an object only once the module and then the file have opened, so the other methods forward to
 * m_pictures without a check.
 */
#include "media/VideoFrameReader.h"

#include "media/ClipMediaAccess.h"
#include "modules/media/api/ClipMedia.h"

VideoFrameReader::VideoFrameReader(std::unique_ptr<ClipPictureReader> pictures) : m_pictures(std::move(pictures)) {}

VideoFrameReader::~VideoFrameReader() = default;

std::expected<std::unique_ptr<VideoFrameReader>, MediaReadError> VideoFrameReader::open(const QString &path)
{
    const ClipMedia *media = clipMedia(QStringLiteral("The clip editor"));
    if (!media) return std::unexpected(MediaReadError::unavailable);
    auto pictures = media->openPictures(path);
    if (!pictures) return std::unexpected(pictures.error());
    // The constructor is private, out of std::make_unique's reach.
    return std::unique_ptr<VideoFrameReader>(new VideoFrameReader(std::move(*pictures)));
}

QSize VideoFrameReader::codedSize() const { return m_pictures->codedSize(); }

int VideoFrameReader::quarterTurns() const { return m_pictures->quarterTurns(); }

// An odd number of turns swaps the sides: 1920x1080 with 1 or 3 turns shows as 1080x1920, with 2
// it stays.
QSize VideoFrameReader::displaySize() const { return quarterTurns() % 2 ? codedSize().transposed() : codedSize(); }

double VideoFrameReader::nominalFrameRate() const { return m_pictures->nominalFrameRate(); }

void VideoFrameReader::seek(double t) { m_pictures->seek(t); }

QImage VideoFrameReader::pictureAt(double t, double tolerance, QSize box)
{
    return m_pictures->pictureAt(t, tolerance, box);
}
