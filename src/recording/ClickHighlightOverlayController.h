#pragma once
#include "recording/ClickHighlightModel.h"
#include "recording/FadingOverlayView.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

class DisplayProvider;
class GlobalInputMonitor;
struct GlobalPointerEvent;

// The rings drawn at clicks during a recording: red for the left button,
// orange for the right, on a click-through window over the recorded display
// that the screen recorder records with everything else.
class ClickHighlightView : public FadingOverlayView {
    Q_OBJECT
public:
    ClickHighlightView(ClickHighlightModel &model, recordingoverlay::Blend blend);

protected:
    void paintEvent(QPaintEvent *) override;
    bool pruneAt(double now) override;
    // Only the rings: the screen around them is never covered.
    QRegion shapeAt(double now) const override;

private:
    ClickHighlightModel &m_model;
};

class ClickHighlightOverlayController : public QObject {
    Q_OBJECT
public:
    // `monitor` stays owned by the caller and must outlive the controller.
    ClickHighlightOverlayController(std::shared_ptr<DisplayProvider> displays, GlobalInputMonitor *monitor,
                                    QObject *parent = nullptr);
    ~ClickHighlightOverlayController() override;

    // Shows the rings on that display (the primary one when it is gone);
    // a second start replaces the first.
    void start(std::optional<uint32_t> displayID);
    void stop();
    bool isStarted() const { return m_started; }
    ClickHighlightView *window() const { return m_window; }
    const ClickHighlightModel &model() const { return m_model; }

private:
    void handlePointer(const GlobalPointerEvent &event);

    std::shared_ptr<DisplayProvider> m_displays;
    GlobalInputMonitor *m_monitor = nullptr;
    ClickHighlightModel m_model;
    QPointer<ClickHighlightView> m_window;
    QMetaObject::Connection m_connection;
    QRect m_pixelFrame;
    double m_pixelsPerLogical = 1;
    bool m_started = false;
};
