#pragma once
#include "shared/WebcamPiPLayout.h"

#include <QImage>
#include <QRect>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class DisplayProvider;
class QWidget;
struct DisplayInfo;

// The live camera preview: a small floating panel that shows the camera
// picture while recording, so framing can be judged without the bubble in
// the recording. An X11 screen grab sees every window, so the panel goes on
// a monitor that no recording of the moment records; with every monitor
// recorded it is not shown while recording. It never takes the focus and lets every
// click through.
//
// show, hide and updateFrame may be called from any thread: the panel
// itself is only touched on the GUI thread, by posted work that holds the
// controller's state weakly, so a picture that arrives after hide() (or
// after the controller is gone) is dropped.
class WebcamPiPPreviewController {
public:
    static constexpr int kPanelWidth = 280;
    static constexpr int kPanelHeight = 180;
    static constexpr int kInset = 24;
    static constexpr int kPictureWidth = 240;
    static constexpr double kMinimumInterval = 0.08;  // seconds between accepted frames
    static QString panelTitle();

    explicit WebcamPiPPreviewController(std::shared_ptr<DisplayProvider> displays);
    ~WebcamPiPPreviewController();

    // Hides any panel shown before, then shows a new one away from the
    // recorded displays, or none when every monitor is recorded.
    void show(const WebcamPiPCompositor::Style &style, std::vector<uint32_t> recordedDisplays);
    void hide();
    // Throttled to one picture per 0.08 s; renders on the caller's thread.
    void updateFrame(const QImage &camera, const WebcamPiPCompositor::Style &style);

    // Where the panel goes, in Qt's global logical pixels: 24 in from the
    // bottom-left corner of the work area of a monitor none of the
    // recordings records (the main one when nothing is recorded); nothing
    // when every monitor is recorded.
    static std::optional<QRect> panelGeometry(const std::vector<DisplayInfo> &displays,
                                              const std::vector<uint32_t> &recordedDisplays,
                                              const std::vector<std::pair<QRect, QRect>> &screenWorkAreas);
    // True (and `last` moved to `now`) when a frame at `now` is to be shown.
    static bool acceptFrame(double now, double &last);
    // The corner radius of the panel's picture for a shape.
    static double cornerRadius(WebcamPiPShape shape);

    // The panel while shown (GUI thread; for tests).
    QWidget *panel() const;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    std::shared_ptr<DisplayProvider> m_displays;
    double m_lastUpdate = 0;
};
