#pragma once
// The one place that chooses the display server's implementations. Everything
// outside src/platform/ asks here (or is handed an interface by its caller),
// so a second backend is a new folder beside x11/ and a change in Platform.cpp.
#include "platform/DisplayChanges.h"
#include "platform/Displays.h"

#include <QObject>
#include <memory>

namespace platform {

// The monitors and the pointer position.
std::shared_ptr<DisplayProvider> displays();

// Reports changes of the monitor set or layout; one per user, on the GUI thread.
std::unique_ptr<DisplayChangeMonitor> makeDisplayChangeMonitor(QObject *parent = nullptr);

}  // namespace platform
