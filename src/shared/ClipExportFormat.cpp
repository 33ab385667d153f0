/*
 * Gives each export format its file extension, menu label and FFmpeg muxer name, and builds the
 * file-name template for an edited clip from the source's name and that extension.
 */
#include "shared/ClipExportFormat.h"

#include "shared/FilenameTemplate.h"

QString fileExtension(ClipExportFormat format)
{
    switch (format) {
    case ClipExportFormat::mp4: return QStringLiteral("mp4");
    case ClipExportFormat::mov: return QStringLiteral("mov");
    case ClipExportFormat::m4v: return QStringLiteral("m4v");
    case ClipExportFormat::gif: return QStringLiteral("gif");
    }
    // Falls back to a real extension, so a file name never ends in a bare dot.
    return QStringLiteral("mp4");
}

QString menuLabel(ClipExportFormat format)
{
    switch (format) {
    case ClipExportFormat::mp4: return QStringLiteral("MP4 (H.264)");
    case ClipExportFormat::mov: return QStringLiteral("MOV (QuickTime)");
    case ClipExportFormat::m4v: return QStringLiteral("M4V");
    case ClipExportFormat::gif: return QStringLiteral("GIF");
    }
    return {};
}

const char *muxerName(ClipExportFormat format)
{
    switch (format) {
    case ClipExportFormat::mp4: return "mp4";
    case ClipExportFormat::mov: return "mov";
    case ClipExportFormat::m4v: return "ipod";
    // Callers must handle GIF before using the result as a string.
    case ClipExportFormat::gif: return nullptr;
    }
    return nullptr;
}

QString editedClipFileTemplate(const std::optional<QString> &sourcePath, ClipExportFormat format)
{
    // {HHmmss} stays in the result as a token, not a time: a base of "clip" saved as MOV gives
    // "clip-edited-{HHmmss}.mov".
    return FilenameTemplate::editedBaseName(sourcePath, QStringLiteral("Vellumark-clip")) +
           QStringLiteral("-edited-{HHmmss}.") + fileExtension(format);
}
