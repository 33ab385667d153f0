/*
 * Translates capture modes and chooser answers to and from text and button responses.
 * captureModeFromRaw has no table of its own: it searches kAllCaptureModes for the mode whose
 * rawValue matches, so writing and reading share one spelling. The texts of displayName and title
 * are labels and are not read back here.
 */
#include "shared/CaptureMode.h"

// Changing one of these strings makes values already stored under the old spelling unreadable.
QString rawValue(CaptureMode mode)
{
    switch (mode) {
    case CaptureMode::area: return QStringLiteral("area");
    case CaptureMode::window: return QStringLiteral("window");
    case CaptureMode::fullscreen: return QStringLiteral("fullscreen");
    case CaptureMode::allDisplays: return QStringLiteral("allDisplays");
    case CaptureMode::timed: return QStringLiteral("timed");
    case CaptureMode::freezeThenSelect: return QStringLiteral("freezeThenSelect");
    }
    return {};
}

QString displayName(CaptureMode mode)
{
    switch (mode) {
    case CaptureMode::area: return QStringLiteral("Capture Area");
    case CaptureMode::window: return QStringLiteral("Capture Window");
    case CaptureMode::fullscreen: return QStringLiteral("Capture Fullscreen");
    case CaptureMode::allDisplays: return QStringLiteral("Capture All Displays");
    case CaptureMode::timed: return QStringLiteral("Timed Capture");
    case CaptureMode::freezeThenSelect: return QStringLiteral("Freeze & Select");
    }
    return {};
}

std::optional<CaptureMode> captureModeFromRaw(const QString &raw)
{
    // The match is exact, so "allDisplays" is found and "alldisplays" is not. A new mode must also
    // be added to kAllCaptureModes, or its raw value can be written but not read back.
    for (CaptureMode m : kAllCaptureModes)
        if (rawValue(m) == raw) return m;
    return std::nullopt;
}

QString title(CaptureChoice choice)
{
    switch (choice) {
    case CaptureChoice::area: return QStringLiteral("Area");
    case CaptureChoice::window: return QStringLiteral("Window");
    case CaptureChoice::fullscreen: return QStringLiteral("Fullscreen");
    }
    return {};
}

std::optional<CaptureChoice> captureChoiceFromResponse(int response)
{
    switch (response) {
    case 1000: return CaptureChoice::area;
    case 1001: return CaptureChoice::window;
    case 1002: return CaptureChoice::fullscreen;
    default: return std::nullopt;
    }
}
