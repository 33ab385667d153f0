/*
 * Opens a playback decoder through the media module and wraps it in an object that owns it.
 */
#include "clipeditor/MediaSource.h"

#include "media/ClipMediaAccess.h"
#include "modules/media/api/ClipMedia.h"

MediaSource::MediaSource(std::unique_ptr<ClipPlaybackDecoder> decoder) : m_decoder(std::move(decoder)) {}

MediaSource::~MediaSource() = default;

std::unique_ptr<MediaSource> MediaSource::open(const QString &path, QString *error)
{
    const ClipMedia *media = clipMedia(QStringLiteral("The clip editor"), error);
    if (!media) return nullptr;
    auto decoder = media->openPlayback(path, error);
    if (!decoder) return nullptr;
    // std::make_unique can't reach the private constructor, so new is called directly here.
    return std::unique_ptr<MediaSource>(new MediaSource(std::move(decoder)));
}
