#pragma once
#include "shared/CaptureErrors.h"

#include <QString>
#include <expected>

class CameraModuleApi;
class RecordingMedia;

// The recorder's part of the media module. The module is opened the first
// time anyone asks, which maps FFmpeg from disk: blocks, so never on the GUI
// thread. When it can't be opened, the error says why in the user's terms:
// "<feature> needs FFmpeg's libraries (libavcodec59), which are not
// installed."
std::expected<const RecordingMedia *, AnyCaptureError> recordingMedia(const QString &feature = QStringLiteral("Recording"));
// The camera module (FFmpeg's device layer), the same way: without it the
// camera is lost, the recording of the screen never.
std::expected<const CameraModuleApi *, AnyCaptureError> cameraModuleApi(const QString &feature = QStringLiteral("The camera"));
