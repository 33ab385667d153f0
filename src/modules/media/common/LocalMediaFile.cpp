#include "modules/media/common/LocalMediaFile.h"

#include "shared/FileOps.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <limits>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
}

namespace {

constexpr int kBufferSize = 1 << 16;
// Media are as large as the user's videos are; only the kind of file is checked.
constexpr qint64 kMaxMediaBytes = std::numeric_limits<qint64>::max();

// Demuxers whose whole purpose is to read other files or URLs named inside the file.
constexpr const char *kIndirectFormats[] = {"hls", "applehttp", "dash", "concat", "ffconcat", "tee", "mpjpeg"};

bool isIndirect(const AVInputFormat *format)
{
    if (!format || !format->name) return false;
    const QByteArray names(format->name);
    for (const QByteArray &name : names.split(','))
        for (const char *indirect : kIndirectFormats)
            if (name == indirect) return true;
    return false;
}

int readPacket(void *opaque, uint8_t *buffer, int size)
{
    const int fd = *static_cast<int *>(opaque);
    for (;;) {
        const ssize_t n = ::read(fd, buffer, static_cast<size_t>(size));
        if (n > 0) return static_cast<int>(n);
        if (n == 0) return AVERROR_EOF;
        if (errno != EINTR) return AVERROR(errno);
    }
}

int64_t seekTo(void *opaque, int64_t offset, int whence)
{
    const int fd = *static_cast<int *>(opaque);
    if (whence & AVSEEK_SIZE) {
        struct stat st {};
        return ::fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : AVERROR(errno);
    }
    const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : static_cast<int64_t>(at);
}

// A picture stream (a movie's, a cover picture's) declaring more pixels than
// the cap allows.
bool declaresTooLargeAPicture(const AVFormatContext *format)
{
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters *codec = format->streams[i]->codecpar;
        if (codec->codec_type == AVMEDIA_TYPE_VIDEO && exceedsMediaPixelCap(QSize(codec->width, codec->height)))
            return true;
    }
    return false;
}

// Every nested open a demuxer asks for (a playlist's entries, a segment, a
// key, another file) is refused.
int refuseNestedOpen(AVFormatContext *, AVIOContext **, const char *, int, AVDictionary **) { return AVERROR(EPERM); }

}  // namespace

struct LocalMediaFile::State {
    fileops::FileHandle file;
    int fd = -1;
    AVIOContext *io = nullptr;
    AVFormatContext *format = nullptr;

    ~State()
    {
        if (format) avformat_close_input(&format);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }
};

LocalMediaFile::LocalMediaFile(std::unique_ptr<State> state) : m_state(std::move(state)) {}
LocalMediaFile::LocalMediaFile(LocalMediaFile &&) noexcept = default;
LocalMediaFile &LocalMediaFile::operator=(LocalMediaFile &&) noexcept = default;
LocalMediaFile::~LocalMediaFile() = default;

AVFormatContext *LocalMediaFile::format() const { return m_state ? m_state->format : nullptr; }

std::expected<LocalMediaFile, LocalMediaFile::Error> LocalMediaFile::open(const QString &path)
{
    auto file = fileops::openRegularFile(path, {.maxBytes = kMaxMediaBytes, .followLink = true});
    if (!file) return std::unexpected(file.error() == FileError::notFound ? Error::notFound : Error::unreadable);

    auto state = std::make_unique<State>();
    state->file = std::move(*file);
    state->fd = state->file.fd();
    auto *buffer = static_cast<unsigned char *>(av_malloc(kBufferSize));
    if (!buffer) return std::unexpected(Error::undecodable);
    state->io = avio_alloc_context(buffer, kBufferSize, 0, &state->fd, readPacket, nullptr, seekTo);
    if (!state->io) {
        av_free(buffer);
        return std::unexpected(Error::undecodable);
    }
    state->format = avformat_alloc_context();
    if (!state->format) return std::unexpected(Error::undecodable);
    state->format->pb = state->io;
    state->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    state->format->io_open = refuseNestedOpen;

    // Should anything still reach for a protocol, only local files are allowed.
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const QByteArray name = QFile::encodeName(path);
    const int opened = avformat_open_input(&state->format, name.constData(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {
        state->format = nullptr;  // freed by the failed open
        return std::unexpected(Error::undecodable);
    }
    if (isIndirect(state->format->iformat)) return std::unexpected(Error::refused);
    // Reading the stream information decodes the first pictures: a size the
    // header already tells is checked before that.
    if (declaresTooLargeAPicture(state->format)) return std::unexpected(Error::tooLarge);
    // A stream whose header hides its size (or lies about it) meets the cap
    // in the decoder, which then refuses to allocate the picture.
    const unsigned streams = state->format->nb_streams;
    auto *codecOptions = static_cast<AVDictionary **>(av_calloc(std::max(streams, 1u), sizeof(AVDictionary *)));
    if (!codecOptions) return std::unexpected(Error::undecodable);
    for (unsigned i = 0; i < streams; ++i)
        av_dict_set_int(&codecOptions[i], "max_pixels", int64_t(kMaxMediaPixelSide) * kMaxMediaPixelSide, 0);
    const int found = avformat_find_stream_info(state->format, streams ? codecOptions : nullptr);
    for (unsigned i = 0; i < streams; ++i) av_dict_free(&codecOptions[i]);
    av_freep(&codecOptions);
    if (found < 0 || state->format->nb_streams == 0) return std::unexpected(Error::undecodable);
    if (declaresTooLargeAPicture(state->format)) return std::unexpected(Error::tooLarge);
    return LocalMediaFile(std::move(state));
}
