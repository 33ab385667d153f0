#include "platform/Platform.h"

#include "platform/x11/X11DisplayChangeMonitor.h"
#include "platform/x11/X11GlobalInputMonitor.h"
#include "platform/x11/X11Displays.h"
#include "platform/x11/X11KeyGrabber.h"
#include "platform/x11/X11KeyboardGrab.h"
#include "platform/x11/X11OverlaySupport.h"
#include "platform/x11/X11PointerImageSource.h"
#include "platform/x11/X11RunningApplications.h"
#include "platform/x11/X11ScreenAreas.h"
#include "platform/x11/X11ScreenGrabber.h"
#include "platform/x11/X11ScreenDamage.h"
#include "platform/x11/X11ScreenReader.h"
#include "platform/x11/X11WindowIcon.h"
#include "platform/x11/X11WindowList.h"
#include "platform/x11/X11WindowWatch.h"
#include "platform/x11/X11WindowOperations.h"
#include "platform/x11/XConnection.h"

namespace platform {

// An unset or empty DISPLAY answers false before a connection is asked for; otherwise the state of
// this thread's connection decides.
bool displayServerReachable()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return false;
    return XConnection::forThisThread().ok();
}

std::optional<QString> windowManagerConfigFile()
{
    // Checked first because the property is read from the root window, which takes a working
    // connection. No server and a missing or empty property both come back as nullopt, so callers
    // can't tell them apart.
    if (!displayServerReachable()) return std::nullopt;
    XConnection &c = XConnection::forThisThread();
    const QString path = x11::utf8Property(c, c.root(), c.atom("_OB_CONFIG_FILE"));
    if (path.isEmpty()) return std::nullopt;
    return path;
}

std::shared_ptr<DisplayProvider> displays() { return std::make_shared<X11Displays>(); }

std::unique_ptr<DisplayChangeMonitor> makeDisplayChangeMonitor(QObject *parent)
{
    // The monitor gets a display provider of its own, since displays() makes a new one at each
    // call.
    return std::make_unique<X11DisplayChangeMonitor>(displays(), parent);
}

std::unique_ptr<ScreenGrabber> makeScreenGrabber() { return std::make_unique<X11ScreenGrabber>(); }
std::unique_ptr<ScreenReader> makeScreenReader() { return std::make_unique<X11ScreenReader>(); }
std::unique_ptr<PointerImageSource> makePointerImageSource() { return std::make_unique<X11PointerImageSource>(); }
std::unique_ptr<ScreenDamage> makeScreenDamage() { return std::make_unique<X11ScreenDamage>(); }

// The shared_ptr lets callers share what they were given, but two calls give two separate objects:
// state kept in one instance isn't seen through another.
std::shared_ptr<WindowLister> windowList() { return std::make_shared<X11WindowList>(); }
std::shared_ptr<WindowOperations> windowOperations() { return std::make_shared<X11WindowOperations>(); }
std::shared_ptr<RunningApplications> runningApplications() { return std::make_shared<X11RunningApplications>(); }
std::unique_ptr<WindowWatch> makeWindowWatch() { return std::make_unique<X11WindowWatch>(); }
std::shared_ptr<WindowIconReader> windowIcons() { return std::make_shared<X11WindowIcon>(); }
std::shared_ptr<ScreenAreaProvider> screenAreas() { return std::make_shared<X11ScreenAreas>(); }

std::unique_ptr<KeyGrabber> makeKeyGrabber(QObject *parent) { return std::make_unique<X11KeyGrabber>(parent); }
std::unique_ptr<KeyboardGrab> makeKeyboardGrab(QObject *parent) { return std::make_unique<X11KeyboardGrab>(parent); }

std::unique_ptr<AudioCapture> makeAudioCapture(AudioSourceKind kind, const std::optional<QString> &device)
{
    return makePulseAudioCapture(kind, device);
}

OverlayWindowSupport &overlayWindows()
{
    // Built on the first call, which C++ makes thread-safe for a local static, and kept until the
    // process exits, so callers may keep the reference but must not delete it.
    static X11OverlayWindowSupport support;
    return support;
}

}  // namespace platform

namespace {
// Stands in where no display server offers global events.
class UnavailableInputMonitor : public GlobalInputMonitor {
public:
    using GlobalInputMonitor::GlobalInputMonitor;
    // The refusal callers see: start() fails, and the queries give neutral values, so a pointer at
    // (0, 0) here means no reading and not the screen's corner.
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
