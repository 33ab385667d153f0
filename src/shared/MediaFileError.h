#pragma once
#include "shared/MediaPixelCap.h"

#include <QString>

// Why a media file from outside was not read. Shared by the module, which
// finds it, and the app, which words it where the user is.
enum class MediaFileError {
    notFound,     // no such file
    unreadable,   // not a regular file, no permission or too large
    refused,      // a playlist or another file that points elsewhere
    undecodable,  // not media FFmpeg can read, or no stream in it
    tooLarge,     // a picture wider or taller than kMaxMediaPixelSide
};

inline QString mediaFileErrorText(MediaFileError e)
{
    switch (e) {
    case MediaFileError::notFound: return QStringLiteral("The file doesn’t exist.");
    case MediaFileError::unreadable: return QStringLiteral("The file can’t be read.");
    case MediaFileError::refused: return QStringLiteral("The file refers to other files or addresses.");
    case MediaFileError::tooLarge: return mediaTooLargeText();
    case MediaFileError::undecodable: break;
    }
    return QStringLiteral("The file isn’t a readable video.");
}
