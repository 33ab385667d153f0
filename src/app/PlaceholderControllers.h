#pragma once
// Stand-ins for the panels and flows that are not part of the application
// yet: each does the least that keeps the coordinator's roads open (a
// selection is cancelled, a panel is not shown) and says so in the log.
#include "app/BackgroundMonitoring.h"
#include "app/CaptureChoosing.h"
#include "app/ImageOpening.h"
#include "app/ImagePinning.h"
#include "app/QuickAccessPresenting.h"
#include "app/RecordingFlowing.h"
#include "app/SelectionOverlaying.h"
#include "app/SnapPalettePresenting.h"
#include "app/WindowChoosing.h"
#include "app/WindowSwitching.h"

class PendingSelectionOverlay : public SelectionOverlaying {
public:
    void begin(Completion completion, std::function<void()> cancel) override;
};

// Lists the managed windows of at least 80 by 80 points and asks with a
// plain modal list.
class PendingWindowChooser : public WindowChoosing {
public:
    std::vector<ChoosableWindow> listWindows() override;
    void present(const QString &title, const QString &message, const QString &confirmTitle,
                 const std::vector<ChoosableWindow> &windows,
                 std::function<void(const ChoosableWindow &)> completion) override;
};

class PendingQuickAccess : public QuickAccessPresenting {
public:
    void show(const StillCaptureResult &result, Action, Action, Action, Action) override { m_current = result; }
    void close() override { m_current.reset(); }
    std::optional<StillCaptureResult> current() const override { return m_current; }

private:
    std::optional<StillCaptureResult> m_current;
};

class PendingImagePinning : public ImagePinning {
public:
    void pin(const QImage &image, double scale) override;
};

class PendingSnapPalette : public SnapPalettePresenting {
public:
    bool isShown() const override { return false; }
    void show(std::function<void(WindowSnapAction)> choice) override;
    void hide() override {}
};

class PendingWindowSwitcher : public WindowSwitching {
public:
    bool isEnabled() const override { return true; }
    bool isPresented() const override { return false; }
    bool hasSession() const override { return false; }
    void present(const std::optional<QString> &shortcutID) override;
    void presentOrAdvance() override { present(std::nullopt); }
    void dismiss(bool) override {}
    void releaseThumbnails() override {}
    void startExtraShortcuts() override {}
    void stopExtraShortcuts() override {}
    void stopDockPeek() override {}
};

class PendingRecordingFlows : public RecordingFlowing {
public:
    bool isRecordingPrepPending() const override { return false; }
    bool isActive() const override { return false; }
    void startRecording() override;
    void stopRecording(std::function<void()> done) override;
    void cancelRecordingPrep() override {}
};

// "Choose what to capture." with the three capture buttons and Cancel.
class MessageBoxCaptureChooser : public CaptureChoosing {
public:
    std::optional<CaptureChoice> choose() override;
};

class PendingImageOpening : public ImageOpening {
public:
    void openImageEditor(const QString &path) override;
    bool printImage(const QImage &image, const QString &jobTitle) override;
};

class PendingBackgroundMonitor : public BackgroundMonitoring {
public:
    void start() override {}
};
