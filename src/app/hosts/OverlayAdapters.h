/*
 * Each adapter that needs lasting state owns its controller through a unique_ptr, so the
 * controller lives and dies with the adapter. The window chooser has no members; its list travels
 * from listWindows() through the caller to present().
 */
#pragma once
// The capture overlays and panels behind the interfaces the coordinator
// drives them through.
#include "app/coordinator/ImagePinning.h"
#include "app/coordinator/QuickAccessPresenting.h"
#include "app/coordinator/SelectionOverlaying.h"
#include "app/coordinator/WindowChoosing.h"

#include <memory>

// Declared only, which keeps the controllers' headers out of the files that include this one. It
// is also why the owning adapters declare their destructors here and define them in the source
// file.
class DisplayProvider;
class PinnedImageController;
class QuickAccessOverlayController;
class SelectionOverlayController;

class SelectionOverlayAdapter : public SelectionOverlaying {
public:
    explicit SelectionOverlayAdapter(std::shared_ptr<DisplayProvider> displays);
    ~SelectionOverlayAdapter() override;
    void begin(Completion completion, std::function<void()> cancel) override;
    // The reference is good only as long as the adapter lives.
    SelectionOverlayController &controller() { return *m_controller; }

private:
    std::unique_ptr<SelectionOverlayController> m_controller;
};

// Choosing takes two steps: the caller gets the windows from listWindows() and hands a list to
// present(), which answers through `completion`.
class WindowChooserAdapter : public WindowChoosing {
public:
    std::vector<ChoosableWindow> listWindows() override;
    void present(const QString &title, const QString &message, const QString &confirmTitle,
                 const std::vector<ChoosableWindow> &windows,
                 std::function<void(const ChoosableWindow &)> completion) override;
};

class QuickAccessAdapter : public QuickAccessPresenting {
public:
    QuickAccessAdapter();
    ~QuickAccessAdapter() override;
    void show(const StillCaptureResult &result, Action annotate, Action print, Action pin, Action remove) override;
    void close() override;
    std::optional<StillCaptureResult> current() const override;

private:
    std::unique_ptr<QuickAccessOverlayController> m_controller;
};

class PinnedImagesAdapter : public ImagePinning {
public:
    PinnedImagesAdapter();
    ~PinnedImagesAdapter() override;
    void pin(const QImage &image, double scale) override;

private:
    std::unique_ptr<PinnedImageController> m_controller;
};
