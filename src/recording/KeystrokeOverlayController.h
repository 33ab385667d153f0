#pragma once
#include "recording/KeystrokeHUDModel.h"
#include "recording/FadingOverlayView.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

class DisplayProvider;
class GlobalInputMonitor;
struct GlobalKeyEvent;

// The row of key chips along the lower-left edge of the recorded display.
class KeystrokeHUDView : public FadingOverlayView {
    Q_OBJECT
public:
    KeystrokeHUDView(KeystrokeHUDModel &model, recordingoverlay::Blend blend);
    // Where each visible chip is drawn, in the window's coordinates.
    std::vector<std::pair<QString, QRect>> chipRects() const;

protected:
    void paintEvent(QPaintEvent *) override;
    bool pruneAt(double now) override;
    QRegion shapeAt(double now) const override;

private:
    KeystrokeHUDModel &m_model;
};

// Shows the keys pressed anywhere while a recording runs. Keys are seen as
// raw events: nothing is taken away from the program that has the focus.
class KeystrokeOverlayController : public QObject {
    Q_OBJECT
public:
    KeystrokeOverlayController(std::shared_ptr<DisplayProvider> displays, GlobalInputMonitor *monitor,
                               QObject *parent = nullptr);
    ~KeystrokeOverlayController() override;

    // True when keys can be seen (the desktop delivers global key events).
    bool start(bool modifiersOnly, std::optional<uint32_t> displayID);
    void stop();
    KeystrokeHUDView *window() const { return m_window; }
    const KeystrokeHUDModel &model() const { return m_model; }

private:
    void handleKey(const GlobalKeyEvent &event);

    std::shared_ptr<DisplayProvider> m_displays;
    GlobalInputMonitor *m_monitor = nullptr;
    KeystrokeHUDModel m_model;
    QPointer<KeystrokeHUDView> m_window;
    QMetaObject::Connection m_connection;
};
