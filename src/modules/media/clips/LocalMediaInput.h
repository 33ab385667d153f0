#pragma once
#include "modules/media/api/ClipReading.h"

#include <QString>
#include <expected>
#include <memory>

struct AVFormatContext;

// Every media file we read from outside goes through here: only a regular
// local file, opened through the "file" protocol alone, with the ordinary
// movie and picture demuxers (no playlists or concatenation lists that could
// name other files or addresses), and no picture above the media pixel cap
// (kMaxMediaPixelSide in shared/MediaPixelCap.h): exports and the other
// readers built on this refuse such a file before decoding anything.
class LocalMediaInput {
public:
    // Never `unavailable`: that is the app's word for a module it couldn't open.
    using Error = MediaReadError;

    ~LocalMediaInput();
    LocalMediaInput(const LocalMediaInput &) = delete;
    LocalMediaInput &operator=(const LocalMediaInput &) = delete;

    // Opens the file and reads its stream information.
    static std::expected<std::unique_ptr<LocalMediaInput>, Error> open(const QString &path);

    AVFormatContext *format() const { return m_format; }

private:
    struct State;
    LocalMediaInput() = default;
    std::unique_ptr<State> m_state;
    AVFormatContext *m_format = nullptr;
};
