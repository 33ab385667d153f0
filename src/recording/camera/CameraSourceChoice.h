#pragma once
#include "recording/RecordingWebcamSource.h"

#include <memory>
#include <optional>

// Which camera the program's recordings open: the computer's cameras, or —
// in the UI test mode only — a fixed test pattern chosen by name.
namespace camerachoice {

// The option that names the pattern; honoured only together with --uitesting.
inline constexpr const char *kTestPatternOption = "--uitesting-camera=";

// Picks the pattern for the rest of the run; false for a name that names
// no pattern.
bool useTestPattern(const QString &name);
std::optional<QString> testPattern();

// A camera source of the current choice.
std::unique_ptr<RecordingWebcamSource> makeCamera();
// Whether a camera of the current choice can be opened now: a listed video
// capture device opens for reading, or the test pattern is chosen. Blocks
// briefly on the device nodes: never on the GUI thread.
bool cameraOpens();
// Whether any video capture device exists at all, openable or not.
bool cameraPresent();

}  // namespace camerachoice
