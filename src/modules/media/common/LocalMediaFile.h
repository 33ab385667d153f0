#pragma once
#include "shared/MediaFileError.h"
#include "shared/MediaPixelCap.h"

#include <QSize>
#include <QString>
#include <expected>
#include <memory>

struct AVFormatContext;

// A media file from outside opened for demuxing with FFmpeg, read locally
// only: the bytes come from one regular file opened here (never a pipe or a
// device), and whatever the file names inside itself (playlist entries,
// segment URLs, other files, network addresses) is never opened. Every place
// that reads a picture or a video with FFmpeg opens it through this class.
class LocalMediaFile {
public:
    using Error = MediaFileError;

    // Opens the file and reads its stream information. A video stream whose
    // header declares a picture above the cap is refused before any of it is
    // decoded; the decoders that read the stream information never allocate
    // a picture above the cap either.
    static std::expected<LocalMediaFile, Error> open(const QString &path);

    LocalMediaFile(LocalMediaFile &&) noexcept;
    LocalMediaFile &operator=(LocalMediaFile &&) noexcept;
    ~LocalMediaFile();

    // The demuxer; owned by this object and valid while it lives.
    AVFormatContext *format() const;

private:
    struct State;
    explicit LocalMediaFile(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

inline QString localMediaErrorText(LocalMediaFile::Error e) { return mediaFileErrorText(e); }
