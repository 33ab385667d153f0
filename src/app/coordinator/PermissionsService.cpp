/*
 * Translates a probe's yes or no answers into one status per permission kind, and gives kinds and
 * statuses their string names. refresh() asks the probe on the calling thread and returns a filled
 * snapshot; refreshInBackground() runs the same function on a worker and delivers the snapshot
 * through the context object. The system probe draws its answers from screen capture access, the
 * window list, the audio server and the camera devices.
 */
#include "app/coordinator/PermissionsService.h"

#include "recording/camera/CameraSourceChoice.h"

#include "platform/OffGuiThread.h"
#include "capture/ScreenCaptureGate.h"
#include "platform/AudioCapture.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <unistd.h>

QString rawValue(PermissionKind kind)
{
    switch (kind) {
    case PermissionKind::screenRecording: return QStringLiteral("screenRecording");
    case PermissionKind::accessibility: return QStringLiteral("accessibility");
    case PermissionKind::microphone: return QStringLiteral("microphone");
    case PermissionKind::camera: return QStringLiteral("camera");
    }
    // Reached only by a value outside the enumeration. With no default label, the compiler can
    // warn when a new kind has no case.
    return {};
}

QString rawValue(PermissionStatus status)
{
    switch (status) {
    case PermissionStatus::unknown: return QStringLiteral("unknown");
    case PermissionStatus::granted: return QStringLiteral("granted");
    case PermissionStatus::denied: return QStringLiteral("denied");
    case PermissionStatus::restricted: return QStringLiteral("restricted");
    case PermissionStatus::unavailable: return QStringLiteral("unavailable");
    }
    return {};
}

// Searches through rawValue(), so the names are spelled in one place. The match is case-sensitive:
// "camera" is found, "Camera" gives none.
std::optional<PermissionKind> permissionKindFromRaw(const QString &raw)
{
    for (PermissionKind k : kAllPermissionKinds)
        if (rawValue(k) == raw) return k;
    return std::nullopt;
}

// A kind with no entry in the map reads as unknown, not as denied.
PermissionStatus PermissionsService::status(PermissionKind kind) const
{
    const auto it = statuses.find(kind);
    return it == statuses.end() ? PermissionStatus::unknown : it->second;
}

PermissionsService PermissionsService::refresh(PermissionProbe &probe)
{
    auto of = [](bool yes) { return yes ? PermissionStatus::granted : PermissionStatus::denied; };
    PermissionsService s;
    s.statuses[PermissionKind::screenRecording] = of(probe.screenCaptureAllowed());
    s.statuses[PermissionKind::accessibility] = of(probe.accessibilityTrusted());
    s.statuses[PermissionKind::microphone] = of(probe.microphoneAvailable());
    // Only the camera tells missing hardware from a refusal: one that opens is granted, one
    // present that doesn't open is denied, and none at all is unavailable. Presence is asked only
    // after opening has failed.
    s.statuses[PermissionKind::camera] = probe.cameraAvailable() ? PermissionStatus::granted
                                         : probe.cameraPresent() ? PermissionStatus::denied
                                                                 : PermissionStatus::unavailable;
    return s;
}

void PermissionsService::refreshInBackground(std::shared_ptr<PermissionProbe> probe, QObject *context,
                                             std::function<void(const PermissionsService &)> done)
{
    // Without a probe or a context nothing starts and `done` is never called.
    if (!probe || !context) return;
    // A page closed before the answer takes the delivery with it.
    runOffGuiThread(context, [probe = std::move(probe)] { return refresh(*probe); }, std::move(done));
}

bool SystemPermissionProbe::screenCaptureAllowed() { return SystemScreenCaptureAccess().preflight(); }

// The answer is whether a window manager is running, not a grant made to this application.
bool SystemPermissionProbe::accessibilityTrusted() { return platform::windowList()->windowManagerRunning(); }

bool SystemPermissionProbe::microphoneAvailable() { return pulseMicrophoneAvailable(); }

// Only video capture devices count: /dev/video* also holds metadata and
// encoder nodes that open but give no picture.
bool SystemPermissionProbe::cameraPresent() { return camerachoice::cameraPresent(); }

bool SystemPermissionProbe::cameraAvailable() { return camerachoice::cameraOpens(); }
