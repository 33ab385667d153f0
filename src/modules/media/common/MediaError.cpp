/*
 * Builds a SystemError from an FFmpeg error code: the code is kept unchanged, and the library's
 * text follows the caller's words after a colon.
 */
#include "modules/media/common/MediaError.h"

extern "C" {
#include <libavutil/error.h>
}

SystemError mediaError(int averror, const QString &what)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(averror, text, sizeof text);
    SystemError e;
    e.domain = kMediaErrorDomain;
    e.code = averror;
    e.localizedDescription = what + QStringLiteral(": ") + QString::fromUtf8(text);
    e.description = QStringLiteral("Error Domain=%1 Code=%2 \"%3\"").arg(e.domain).arg(averror).arg(e.localizedDescription);
    return e;
}
