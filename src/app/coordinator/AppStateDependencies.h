#pragma once
#include "app/coordinator/AccessibilityOnboarding.h"
#include "app/coordinator/PermissionsService.h"
#include "capture/ScreenCaptureGate.h"
#include "capture/StillCaptureService.h"
#include "history/CaptureHousekeeping.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class BackgroundMonitoring;
class CaptureChoosing;
class DisplayLayoutCoordinating;
class DisplayProvider;
class FileOpenChoosing;
class ImageOpening;
class ImagePinning;
class PermissionAlertPresenting;
class QuickAccessPresenting;
class RecordingFlowing;
class ScreenCaptureAccessProviding;
class ScreenRecording;
class SelectionOverlaying;
class SettingsStore;
class SnapPalettePresenting;
class SystemHotkeyCenter;
class WindowChoosing;
class WindowSnapService;
class WindowSwitching;

// Everything the coordinator is built from. production() gives the desktop's
// services; tests replace what they need.
struct AppStateDependencies {
    std::shared_ptr<SettingsStore> defaults;
    std::optional<QString> historyURL;               // default: <library root>/history.json
    std::optional<QString> forcedCapturesDirectory;  // overrides every save-folder setting
    std::optional<QString> defaultCapturesDirectory; // default: <Pictures>/Vellumark
    std::optional<QString> libraryRoot;              // default: $XDG_DATA_HOME/Vellumark
    std::optional<QString> temporaryFolder;          // default: the private temporary folder
    std::shared_ptr<StillCapturing> capturer;
    std::shared_ptr<ScreenRecording> screenRecorder;
    std::shared_ptr<DisplayProvider> displays;
    std::shared_ptr<PermissionAlertPresenting> alerts;
    std::shared_ptr<AccessibilityTrusting> accessibilityTrust;
    std::shared_ptr<ScreenCaptureAccessProviding> screenCaptureAccess;
    // The build's signing information, which decides whether the capture gate
    // asks at all (an unsigned build, as every build here, is let through).
    std::function<std::optional<SigningInformation>()> signing;
    std::shared_ptr<PermissionProbe> permissionProbe;
    SystemHotkeyCenter *hotkeyCenter = nullptr;
    std::shared_ptr<WindowSnapService> windowSnap;
    std::shared_ptr<SelectionOverlaying> selectionOverlay;
    std::shared_ptr<WindowChoosing> windowChooser;
    std::shared_ptr<QuickAccessPresenting> quickAccess;
    std::shared_ptr<ImagePinning> pinnedImages;
    std::shared_ptr<SnapPalettePresenting> snapPalette;
    std::shared_ptr<WindowSwitching> windowPeek;
    std::shared_ptr<RecordingFlowing> recordingFlows;
    std::shared_ptr<CaptureChoosing> captureChooser;
    std::shared_ptr<ImageOpening> imageOpening;
    // The modal open dialog of "Open Image or Video…"; none: the command does nothing.
    std::shared_ptr<FileOpenChoosing> fileChooser;
    std::shared_ptr<BackgroundMonitoring> dragEdgeSnap;
    std::shared_ptr<DisplayLayoutCoordinating> displayLayouts;
    // Opens a folder in the file manager.
    // Opens a folder in the file manager; `answered` tells whether one did.
    std::function<void(const QString &folder, std::function<void(bool opened)> answered)> openFolder;
    // Moves one file to the Trash; the default is the freedesktop Trash.
    CaptureHousekeeping::TrashAction trash;
    // Asks the user for a folder (prompt); none on cancel.
    // Asks for a folder, starting in `startIn` (or the nearest folder above it).
    std::function<std::optional<std::pair<QString, std::optional<QByteArray>>>(const QString &prompt, const QString &startIn)>
        chooseFolder;
    // Watch /proc/pressure/memory; off in tests that don't want a thread on it.
    bool watchMemoryPressure = true;

    // The desktop's services, built by the composition root.
    static AppStateDependencies production();
    // Fills what a caller left empty with the desktop's own services.
    static AppStateDependencies completed(AppStateDependencies deps);
};
