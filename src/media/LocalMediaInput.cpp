/*
 * Opens a local media file with FFmpeg, limited to the file protocol and a fixed list of demuxers.
 * The returned object owns the format context and closes it when it goes, on the error paths here
 * as well.
 */
#include "media/LocalMediaInput.h"

#include <QFile>

extern "C" {
#include <libavformat/avformat.h>
}

#include <sys/stat.h>

namespace {

// Demuxers for movies, sound and GIFs; playlist readers (hls, concat, ...)
// are left out on purpose.
constexpr const char *kDemuxers = "mov,matroska,webm,avi,mpegts,flv,ogg,gif,wav,mp3,aac,flac,h264,hevc";

}  // namespace

LocalMediaInput::~LocalMediaInput()
{
    if (m_format) avformat_close_input(&m_format);
}

std::expected<std::unique_ptr<LocalMediaInput>, LocalMediaInput::Error> LocalMediaInput::open(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0) return std::unexpected(Error::unreadable);
    // Checked before FFmpeg opens the path, as opening a FIFO could block until a writer appears.
    if (!S_ISREG(st.st_mode)) return std::unexpected(Error::notAFile);

    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", kDemuxers, 0);
    std::unique_ptr<LocalMediaInput> input(new LocalMediaInput);
    input->m_format = avformat_alloc_context();
    if (!input->m_format) {
        av_dict_free(&options);
        return std::unexpected(Error::unreadable);
    }
    // The context frees these strings itself, so they must come from av_strdup and can't point at
    // the literals.
    input->m_format->protocol_whitelist = av_strdup("file");
    input->m_format->format_whitelist = av_strdup(kDemuxers);
    // The explicit prefix keeps a file name that contains a colon from being read as another
    // protocol.
    const QByteArray url = QByteArrayLiteral("file:") + native;
    const int opened = avformat_open_input(&input->m_format, url.constData(), nullptr, &options);
    // The open leaves the options it didn't use in the dictionary, so it is freed whether the open
    // succeeded or not.
    av_dict_free(&options);
    if (opened < 0) {
        input->m_format = nullptr;  // freed by the failed open
        return std::unexpected(Error::notMedia);
    }
    if (avformat_find_stream_info(input->m_format, nullptr) < 0) return std::unexpected(Error::notMedia);
    return input;
}
