/*
 * Converts a capture kind to its stored text and back; the way back matches exactly, and unknown
 * text gives none.
 */
#include "capture/CaptureKind.h"

QString rawValue(CaptureKind kind)
{
    switch (kind) {
    case CaptureKind::screenshot: return QStringLiteral("screenshot");
    case CaptureKind::recording: return QStringLiteral("recording");
    }
    return {};
}

std::optional<CaptureKind> captureKindFromRaw(const QString &raw)
{
    for (CaptureKind k : kAllCaptureKinds)
        if (rawValue(k) == raw) return k;
    return std::nullopt;
}
