#pragma once
#include "platform/DisplayChanges.h"
#include "platform/x11/XConnection.h"

#include <memory>

class DisplayProvider;
class QSocketNotifier;
class QTimer;

// RandR screen, CRTC, output and resource notifications on a connection of
// its own, read by a socket notifier (never a blocking read). A change of
// the monitor set arrives as several notifications: they are merged, and the
// monitors are read again once they stop.
class X11DisplayChangeMonitor : public DisplayChangeMonitor {
    Q_OBJECT
public:
    explicit X11DisplayChangeMonitor(std::shared_ptr<DisplayProvider> provider, QObject *parent = nullptr);
    ~X11DisplayChangeMonitor() override;

    bool isActive() const override;
    std::vector<DisplayInfo> displays() const override { return m_last; }

private:
    void readEvents();
    void recheck();

    XConnection m_conn;
    std::shared_ptr<DisplayProvider> m_provider;
    uint8_t m_randrBase = 0;
    bool m_active = false;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_settle = nullptr;
    std::vector<DisplayInfo> m_last;
};
