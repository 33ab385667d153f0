#include "platform/InputEvents.h"
#include "platform/x11/X11GlobalInputMonitor.h"


namespace {
// Stands in where no display server offers global events.
class UnavailableInputMonitor : public GlobalInputMonitor {
public:
    using GlobalInputMonitor::GlobalInputMonitor;
    bool start() override { return false; }
    void stop() override {}
    bool isRunning() const override { return false; }
    QPoint pointerPixel() const override { return {}; }
    uint32_t currentModifiers() const override { return 0; }
    uint32_t pressedButtons() const override { return 0; }
};
}  // namespace

std::unique_ptr<GlobalInputMonitor> makeGlobalInputMonitor(QObject *parent)
{
    // Only an X11 session offers global events; elsewhere the features that
    // need them report that they can't start.
    if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsSet("VELLUMARK_HEADLESS"))
        return std::make_unique<UnavailableInputMonitor>(parent);
    return std::make_unique<X11GlobalInputMonitor>(parent);
}
