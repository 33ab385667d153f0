#include "platform/Platform.h"

#include "platform/x11/X11DisplayChangeMonitor.h"
#include "platform/x11/X11Displays.h"

namespace platform {

std::shared_ptr<DisplayProvider> displays() { return std::make_shared<X11Displays>(); }

std::unique_ptr<DisplayChangeMonitor> makeDisplayChangeMonitor(QObject *parent)
{
    return std::make_unique<X11DisplayChangeMonitor>(displays(), parent);
}

}  // namespace platform
