#pragma once
#include <QString>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>

enum class PermissionKind { screenRecording, accessibility, microphone, camera };
// `unavailable`: nothing to allow, since the device itself is missing (no camera).
enum class PermissionStatus { unknown, granted, denied, restricted, unavailable };

inline constexpr std::array<PermissionKind, 4> kAllPermissionKinds = {
    PermissionKind::screenRecording, PermissionKind::accessibility, PermissionKind::microphone, PermissionKind::camera};

QString rawValue(PermissionKind kind);
QString rawValue(PermissionStatus status);
std::optional<PermissionKind> permissionKindFromRaw(const QString &raw);

// What the system allows right now; none of these questions prompts the user.
class QObject;

class PermissionProbe {
public:
    virtual ~PermissionProbe() = default;
    virtual bool screenCaptureAllowed() = 0;
    virtual bool accessibilityTrusted() = 0;
    virtual bool microphoneAvailable() = 0;
    virtual bool cameraAvailable() = 0;
    // Whether any camera exists, openable by this account or not.
    virtual bool cameraPresent() { return true; }
};

// The desktop's answers: screen capture with an X server, accessibility with
// an EWMH window manager, the microphone when PulseAudio has a source, the
// camera when a video device opens.
class SystemPermissionProbe : public PermissionProbe {
public:
    bool screenCaptureAllowed() override;
    bool accessibilityTrusted() override;
    bool microphoneAvailable() override;
    bool cameraAvailable() override;
    bool cameraPresent() override;
};

// The last known state of the four permissions.
struct PermissionsService {
    std::map<PermissionKind, PermissionStatus> statuses = {
        {PermissionKind::screenRecording, PermissionStatus::unknown},
        {PermissionKind::accessibility, PermissionStatus::unknown},
        {PermissionKind::microphone, PermissionStatus::unknown},
        {PermissionKind::camera, PermissionStatus::unknown}};

    bool operator==(const PermissionsService &) const = default;

    PermissionStatus status(PermissionKind kind) const;
    // Every kind read again: granted or denied.
    static PermissionsService refresh(PermissionProbe &probe);
    // The same reading on a worker thread, since asking a sound server that
    // doesn't answer takes up to its timeout. `done` runs on `context`'s
    // thread, and not at all once `context` is gone.
    static void refreshInBackground(std::shared_ptr<PermissionProbe> probe, QObject *context,
                                    std::function<void(const PermissionsService &)> done);
};
