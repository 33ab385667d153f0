// The composition root of the application: the only place that picks the
// desktop's services and the hosts that open panels, editors and overlays.
#include "app/coordinator/AppStateDependencies.h"

#include "app/flows/RecordingFlows.h"
#include "app/hosts/CameraTreatmentQuestion.h"
#include "app/hosts/FileOpenDialog.h"
#include "app/hosts/ImageEditorOpening.h"
#include "app/hosts/MessageBoxCaptureChooser.h"
#include "app/hosts/MessageBoxPermissionPresenter.h"
#include "app/hosts/OverlayAdapters.h"
#include "app/hosts/WindowManagementAdapters.h"
#include "app/hosts/WindowSwitcherHost.h"
#include "capture/SaveFolderChooser.h"
#include "hotkeys/SystemHotkeyCenter.h"
#include "modules/heif/api/HeifModuleApi.h"
#include "platform/PictureFile.h"
#include "platform/Platform.h"
#include "platform/SettingsStore.h"
#include "platform/FileManager.h"
#include "platform/Workspace.h"
#include "shared/WebcamPiPCompositor.h"
#include "media/WebcamPiPSegmentation.h"
#include "recording/ScreenRecorder.h"
#include "recording/camera/CameraSourceChoice.h"
#include "windows/WindowSnapService.h"

#include <QUrl>

namespace {

// The recorder that runs the camera: the one the user's camera switch is for.
std::shared_ptr<ScreenRecorder> makeProductionRecorder()
{
    auto recorder = std::make_shared<ScreenRecorder>();
    recorder->setWebcamFactory([] { return camerachoice::makeCamera(); });
    // The person is found on a worker of its own, so the recorder keeps its
    // frame rate with a background treatment.
    auto segmentation = std::make_shared<WebcamPiPCompositor::LiveSegmentation>();
    recorder->setWebcamCompositor([segmentation](QImage &frame, const QImage &camera, const WebcamPiPCompositor::Style &style) {
        const bool treated = style.background != WebcamPiPBackground::none;
        WebcamPiPCompositor::drawBubble(frame, camera, style, treated ? segmentation.get() : nullptr);
    });
    return recorder;
}

// HEIC pictures are read by the HEIF module, opened the first time one is.
picturefile::HeifReader heifModuleReader()
{
    return {[] { return heifModule.api(); },
            [] {
                const modules::ModuleLoad *load = heifModule.peek();
                return load && !load->api ? load->failure.sentenceFor(QStringLiteral("Opening HEIC pictures")) : QString();
            }};
}

}  // namespace

AppStateDependencies AppStateDependencies::production()
{
    picturefile::setHeifReader(heifModuleReader());
    AppStateDependencies d;
    d.defaults = std::make_shared<SettingsStore>();
    d.capturer = std::make_shared<StillCaptureService>();
    d.screenRecorder = makeProductionRecorder();
    d.displays = platform::displays();
    d.alerts = std::make_shared<MessageBoxPermissionPresenter>();
    d.accessibilityTrust = std::make_shared<SystemAccessibilityTrust>();
    d.screenCaptureAccess = std::make_shared<SystemScreenCaptureAccess>();
    d.permissionProbe = std::make_shared<SystemPermissionProbe>();
    d.hotkeyCenter = &SystemHotkeyCenter::shared();
    d.windowSnap = std::make_shared<WindowSnapService>(WindowSnapService::x11Platform());
    d.selectionOverlay = std::make_shared<SelectionOverlayAdapter>(d.displays);
    d.windowChooser = std::make_shared<WindowChooserAdapter>();
    d.quickAccess = std::make_shared<QuickAccessAdapter>();
    d.pinnedImages = std::make_shared<PinnedImagesAdapter>();
    d.snapPalette = std::make_shared<SnapPaletteAdapter>();
    d.windowPeek = std::make_shared<WindowSwitcherHost>(d.defaults, d.hotkeyCenter, d.windowSnap);
    RecordingFlowServices recording = RecordingFlowServices::production();
    recording.askRecordUntreated = askRecordCameraAsIs;
    d.recordingFlows = std::make_shared<RecordingFlows>(std::move(recording));
    d.captureChooser = std::make_shared<MessageBoxCaptureChooser>();
    d.imageOpening = std::make_shared<ImageEditorOpening>(d.pinnedImages);
    d.fileChooser = std::make_shared<FileOpenDialog>();
    d.dragEdgeSnap = std::make_shared<DragEdgeSnapAdapter>(d.windowSnap, d.displays);
    d.displayLayouts = std::make_shared<DisplayLayoutsAdapter>(d.windowSnap);
    d.openFolder = [](const QString &folder, std::function<void(bool)> answered) {
        filemanager::openFolder(folder, std::move(answered));
    };
    d.chooseFolder = [](const QString &prompt,
                        const QString &startIn) -> std::optional<std::pair<QString, std::optional<QByteArray>>> {
        auto chosen = chooseSaveFolder(prompt, startIn);
        if (!chosen) return std::nullopt;
        return std::pair{chosen->path, chosen->bookmark};
    };
    return d;
}

AppStateDependencies AppStateDependencies::completed(AppStateDependencies d)
{
    if (!d.defaults) d.defaults = std::make_shared<SettingsStore>();
    if (!d.alerts) d.alerts = std::make_shared<MessageBoxPermissionPresenter>();
    if (!d.accessibilityTrust) d.accessibilityTrust = std::make_shared<SystemAccessibilityTrust>();
    if (!d.screenCaptureAccess) d.screenCaptureAccess = std::make_shared<SystemScreenCaptureAccess>();
    if (!d.permissionProbe) d.permissionProbe = std::make_shared<SystemPermissionProbe>();
    if (!d.hotkeyCenter) d.hotkeyCenter = &SystemHotkeyCenter::shared();
    if (!d.openFolder) d.openFolder = [](const QString &, std::function<void(bool)> answered) {
        if (answered) answered(false);
    };
    if (!d.chooseFolder) d.chooseFolder = [](const QString &, const QString &) { return std::nullopt; };
    return d;
}
