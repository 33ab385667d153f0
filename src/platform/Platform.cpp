#include "platform/Platform.h"

#include "platform/x11/X11DisplayChangeMonitor.h"
#include "platform/x11/X11Displays.h"
#include "platform/x11/X11KeyGrabber.h"
#include "platform/x11/X11OverlaySupport.h"
#include "platform/x11/X11PointerImageSource.h"
#include "platform/x11/X11RunningApplications.h"
#include "platform/x11/X11ScreenAreas.h"
#include "platform/x11/X11ScreenGrabber.h"
#include "platform/x11/X11ScreenReader.h"
#include "platform/x11/X11WindowList.h"
#include "platform/x11/X11WindowOperations.h"
#include "platform/x11/XConnection.h"

namespace platform {

bool displayServerReachable()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return false;
    return XConnection::forThisThread().ok();
}

std::shared_ptr<DisplayProvider> displays() { return std::make_shared<X11Displays>(); }

std::unique_ptr<DisplayChangeMonitor> makeDisplayChangeMonitor(QObject *parent)
{
    return std::make_unique<X11DisplayChangeMonitor>(displays(), parent);
}

std::unique_ptr<ScreenGrabber> makeScreenGrabber() { return std::make_unique<X11ScreenGrabber>(); }
std::unique_ptr<ScreenReader> makeScreenReader() { return std::make_unique<X11ScreenReader>(); }
std::unique_ptr<PointerImageSource> makePointerImageSource() { return std::make_unique<X11PointerImageSource>(); }

std::shared_ptr<WindowLister> windowList() { return std::make_shared<X11WindowList>(); }
std::shared_ptr<WindowOperations> windowOperations() { return std::make_shared<X11WindowOperations>(); }
std::shared_ptr<RunningApplications> runningApplications() { return std::make_shared<X11RunningApplications>(); }
std::shared_ptr<ScreenAreaProvider> screenAreas() { return std::make_shared<X11ScreenAreas>(); }

std::unique_ptr<KeyGrabber> makeKeyGrabber(QObject *parent) { return std::make_unique<X11KeyGrabber>(parent); }

OverlayWindowSupport &overlayWindows()
{
    static X11OverlayWindowSupport support;
    return support;
}

}  // namespace platform
