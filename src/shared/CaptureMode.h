#pragma once
#include <QString>
#include <array>
#include <optional>

// How a still capture was made; the raw values are stored and feed the
// file-name tokens {mode} and {Mode}.
enum class CaptureMode { area, window, fullscreen, allDisplays, timed, freezeThenSelect };

inline constexpr std::array<CaptureMode, 6> kAllCaptureModes = {
    CaptureMode::area, CaptureMode::window, CaptureMode::fullscreen,
    CaptureMode::allDisplays, CaptureMode::timed, CaptureMode::freezeThenSelect};

QString rawValue(CaptureMode mode);
QString displayName(CaptureMode mode);
std::optional<CaptureMode> captureModeFromRaw(const QString &raw);

// The answer of the capture chooser.
enum class CaptureChoice { area, window, fullscreen };
QString title(CaptureChoice choice);
// The chooser's button responses 1000, 1001, 1002 give a choice; anything else none.
std::optional<CaptureChoice> captureChoiceFromResponse(int response);
