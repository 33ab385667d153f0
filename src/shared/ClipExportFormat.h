#pragma once
#include <QString>
#include <optional>

// The save-as menu's output formats; the raw values are stored.
enum class ClipExportFormat { mp4 = 0, mov = 1, m4v = 2, gif = 3 };

QString fileExtension(ClipExportFormat format);
QString menuLabel(ClipExportFormat format);
// The FFmpeg muxer that writes the container ("ipod" for M4V); none for GIF,
// which has its own road.
const char *muxerName(ClipExportFormat format);

// "<base>-edited-{HHmmss}.<ext>", where base is the source's stem with any
// trailing "-edited-<digits>" parts removed, or "Vellumark-clip".
QString editedClipFileTemplate(const std::optional<QString> &sourcePath, ClipExportFormat format);
