#pragma once
#include "platform/Displays.h"

#include <QObject>

#include <vector>

// Tells when monitors come, go, move, resize or change which one is primary.
// Lives on the GUI thread; the signal arrives from the event loop, once per
// burst of server notifications, and only when the monitor list differs from
// the one last reported.
class DisplayChangeMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~DisplayChangeMonitor() override = default;

    // False when the display server can't report changes (then the signal
    // never fires).
    virtual bool isActive() const = 0;
    // The monitors as of the last report (or of construction).
    virtual std::vector<DisplayInfo> displays() const = 0;

signals:
    void displaysChanged();
};
