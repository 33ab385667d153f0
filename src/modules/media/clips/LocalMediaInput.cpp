#include "modules/media/clips/LocalMediaInput.h"

#include "modules/media/common/LocalMediaFile.h"

#include <optional>

// The media code's handle on the one local-media reading rule of the
// platform layer, so exports and the player read files the same way.
struct LocalMediaInput::State {
    std::optional<LocalMediaFile> file;
};

LocalMediaInput::~LocalMediaInput() = default;

std::expected<std::unique_ptr<LocalMediaInput>, LocalMediaInput::Error> LocalMediaInput::open(const QString &path)
{
    auto opened = LocalMediaFile::open(path);
    if (!opened) {
        switch (opened.error()) {
        case LocalMediaFile::Error::notFound:
            return std::unexpected(Error::unreadable);
        case LocalMediaFile::Error::unreadable:  // a pipe, a device, a folder
            return std::unexpected(Error::notAFile);
        case LocalMediaFile::Error::refused:     // a playlist or list of other files
        case LocalMediaFile::Error::undecodable:
            return std::unexpected(Error::notMedia);
        case LocalMediaFile::Error::tooLarge:
            return std::unexpected(Error::tooLarge);
        }
        return std::unexpected(Error::notMedia);
    }
    std::unique_ptr<LocalMediaInput> input(new LocalMediaInput);
    input->m_state = std::make_unique<State>();
    input->m_state->file.emplace(std::move(*opened));
    input->m_format = input->m_state->file->format();
    return input;
}
