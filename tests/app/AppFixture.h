#pragma once
#include "app/coordinator/AppState.h"
#include "common/GuiStallProbe.h"
#include "common/StateWait.h"
#include "common/WhatsNewSeen.h"
#include "fakes/CoordinatorFakes.h"
#include "hotkeys/SystemHotkeyCenter.h"
#include "platform/SettingsStore.h"
#include "windows/WindowSnapService.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Runs the event loop until the condition holds: every asynchronous step of
// the coordinator posts back through it.
inline bool pumpUntil(const std::function<bool()> &condition, int timeoutMs = statewait::untilItHolds())
{
    return GuiStallProbe::runUntil(condition, timeoutMs);
}

// Runs the event loop until everything posted before this call has run.
inline void runPostedEvents() { GuiStallProbe::runPostedEvents(); }

// Waits, with the event loop running, for a pass that ends once its changes
// are in the history.
template <typename T>
T settled(QFuture<T> future)
{
    pumpUntil([&] { return future.isFinished(); });
    return future.result();
}

// Waits for the history file, read on the file worker, to be in the state.
inline bool historyLoaded(AppState &state)
{
    return pumpUntil([&] { return state.historyFlows().isLoaded(); });
}

// Waits for the history's moves to the Trash to show in the history.
inline void settle(AppState &state)
{
    pumpUntil([&] { return !state.historyFlows().hasFileWorkUnderWay(); });
}

// Waits until the coordinator has nothing left to do of its own accord: its
// start block run, the history read, the start's clean-up pass over and no
// file work under way.
inline bool quiescent(AppState &state)
{
    return pumpUntil([&] {
        const HistoryFlows &history = state.historyFlows();
        return state.servicesStarted() && history.isLoaded() && !history.isHousekeeping() &&
               !history.hasFileWorkUnderWay();
    });
}

// A coordinator over doubles and temporary folders; the real history, save
// folders, hot-key registry and snap service.
class AppFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path("config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(path("data")));
        QDir().mkpath(path("config"));
        defaults = std::make_shared<SettingsStore>(path("settings.conf"));
        // The first-run folder question is answered; tests of it take the answer back.
        defaults->setBool(QStringLiteral("vellumark.didConfirmSaveLocation"), true);
        // And this version's notes are read, so no what's-new sheet comes up over the window.
        testlaunch::markWhatsNewSeen(*defaults);
        grabber = new FakeKeyGrabber;
        center = std::make_unique<SystemHotkeyCenter>(std::unique_ptr<KeyGrabber>(grabber));
        windowOps = std::make_shared<FakeWindowOperations>();
    }

    QString path(const QString &name) const { return tmp.filePath(name); }

    AppStateDependencies dependencies()
    {
        AppStateDependencies d;
        d.defaults = defaults;
        d.historyURL = path("library/history.json");
        d.libraryRoot = path("library");
        d.defaultCapturesDirectory = path("Pictures/Vellumark");
        d.temporaryFolder = path("tmp");
        d.capturer = capturer;
        d.displays = displays;
        d.alerts = alerts;
        d.accessibilityTrust = trust;
        d.screenCaptureAccess = screenAccess;
        d.signing = [this] { return signing; };
        d.permissionProbe = probe;
        d.hotkeyCenter = center.get();
        d.windowSnap = std::make_shared<WindowSnapService>(
            WindowSnapService::Platform{windowOps, std::make_shared<FakeApplications>(),
                                        std::make_shared<FakeScreenAreas>(), defaults},
            WindowSnapPreferences{});
        d.selectionOverlay = overlay;
        d.windowChooser = chooser;
        d.quickAccess = quickAccess;
        d.pinnedImages = pinning;
        d.snapPalette = palette;
        d.windowPeek = switcher;
        d.recordingFlows = recording;
        d.captureChooser = captureChooser;
        d.imageOpening = imageOpening;
        d.fileChooser = fileChooser;
        d.dragEdgeSnap = dragEdge;
        d.displayLayouts = layouts;
        d.openFolder = [this](const QString &folder, std::function<void(bool)> answered) {
            openedFolders << folder;
            if (answered) answered(true);
        };
        d.trash = [this](const QString &file) -> std::expected<void, FileError> {
            if (refuseTrash) return std::unexpected(FileError::permissionDenied);
            trashed << file;
            QFile::remove(file);
            return {};
        };
        d.chooseFolder = [this](const QString &, const QString &startIn) {
            chooserStartedIn << startIn;
            return chosenFolder;
        };
        d.watchMemoryPressure = false;
        return d;
    }

    // A coordinator whose start block has run.
    std::unique_ptr<AppState> makeStarted()
    {
        auto state = std::make_unique<AppState>(dependencies());
        AppState *raw = state.get();
        EXPECT_TRUE(pumpUntil([raw] { return raw->servicesStarted() && raw->historyFlows().isLoaded(); }));
        return state;
    }

    std::shared_ptr<FakeFileChooser> fileChooser = std::make_shared<FakeFileChooser>();
    QTemporaryDir tmp;
    std::shared_ptr<SettingsStore> defaults;
    FakeKeyGrabber *grabber = nullptr;
    std::unique_ptr<SystemHotkeyCenter> center;
    std::shared_ptr<FakeWindowOperations> windowOps;
    std::shared_ptr<FakeCapturer> capturer = std::make_shared<FakeCapturer>();
    std::shared_ptr<FakeDisplays> displays = std::make_shared<FakeDisplays>();
    std::shared_ptr<FakeAlerts> alerts = std::make_shared<FakeAlerts>();
    std::shared_ptr<FakeTrust> trust = std::make_shared<FakeTrust>();
    std::shared_ptr<FakeScreenAccess> screenAccess = std::make_shared<FakeScreenAccess>();
    std::shared_ptr<FakePermissionProbe> probe = std::make_shared<FakePermissionProbe>();
    std::shared_ptr<FakeSelectionOverlay> overlay = std::make_shared<FakeSelectionOverlay>();
    std::shared_ptr<FakeWindowChooser> chooser = std::make_shared<FakeWindowChooser>();
    std::shared_ptr<FakeQuickAccess> quickAccess = std::make_shared<FakeQuickAccess>();
    std::shared_ptr<FakePinning> pinning = std::make_shared<FakePinning>();
    std::shared_ptr<FakeSnapPalette> palette = std::make_shared<FakeSnapPalette>();
    std::shared_ptr<FakeSwitcher> switcher = std::make_shared<FakeSwitcher>();
    std::shared_ptr<FakeRecordingFlows> recording = std::make_shared<FakeRecordingFlows>();
    std::shared_ptr<FakeCaptureChooser> captureChooser = std::make_shared<FakeCaptureChooser>();
    std::shared_ptr<FakeImageOpening> imageOpening = std::make_shared<FakeImageOpening>();
    std::shared_ptr<FakeMonitor> dragEdge = std::make_shared<FakeMonitor>();
    std::shared_ptr<FakeMonitor> layouts = std::make_shared<FakeMonitor>();
    std::optional<SigningInformation> signing;
    QStringList openedFolders;
    QStringList trashed;
    bool refuseTrash = false;
    std::optional<std::pair<QString, std::optional<QByteArray>>> chosenFolder;
    QStringList chooserStartedIn;
};
