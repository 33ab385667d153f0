#pragma once
#include <QString>
#include <array>
#include <optional>

// Still image or video: picks the save folder and labels history entries.
// The raw values are stored in the history file.
enum class CaptureKind { screenshot, recording };

inline constexpr std::array<CaptureKind, 2> kAllCaptureKinds = {CaptureKind::screenshot, CaptureKind::recording};

QString rawValue(CaptureKind kind);
std::optional<CaptureKind> captureKindFromRaw(const QString &raw);
