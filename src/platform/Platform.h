#pragma once
// The one place that chooses the display server's implementations. Everything
// outside src/platform/ asks here (or is handed an interface by its caller),
// so a second backend is a new folder beside x11/ and a change in Platform.cpp.
#include "platform/AudioCapture.h"
#include "platform/DisplayChanges.h"
#include "platform/Displays.h"
#include "platform/InputEvents.h"  // makeGlobalInputMonitor, defined in Platform.cpp
#include "platform/KeyGrabber.h"
#include "platform/KeyboardGrab.h"
#include "platform/OverlayWindows.h"
#include "platform/PointerImage.h"
#include "platform/RunningApplications.h"
#include "platform/ScreenAreas.h"
#include "platform/ScreenGrabber.h"
#include "platform/ScreenDamage.h"
#include "platform/ScreenReader.h"
#include "platform/WindowIcons.h"
#include "platform/WindowList.h"
#include "platform/WindowOperations.h"
#include "platform/WindowWatch.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace platform {

// True when a display server answers (the session has one and lets us in).
bool displayServerReachable();

// The configuration file the running window manager says it was started
// with, where it publishes one (Openbox does, on the root window).
std::optional<QString> windowManagerConfigFile();

// The monitors and the pointer position.
std::shared_ptr<DisplayProvider> displays();
// Reports changes of the monitor set or layout; one per user, on the GUI thread.
std::unique_ptr<DisplayChangeMonitor> makeDisplayChangeMonitor(QObject *parent = nullptr);

// Still pictures of the screen and of windows; one grabber per thread.
std::unique_ptr<ScreenGrabber> makeScreenGrabber();
// Frame after frame for a recording, and the pointer drawn into it; both
// belong to the thread that made them.
std::unique_ptr<ScreenReader> makeScreenReader();
std::unique_ptr<PointerImageSource> makePointerImageSource();
// The changed rows of a recorded area, read into one buffer kept between
// frames; belongs to the thread that made it.
std::unique_ptr<ScreenDamage> makeScreenDamage();

// The window manager's windows, and what can be done to them.
std::shared_ptr<WindowLister> windowList();
std::shared_ptr<WindowOperations> windowOperations();
std::shared_ptr<RunningApplications> runningApplications();
// The windows kept current while it runs (not yet started).
std::unique_ptr<WindowWatch> makeWindowWatch();
// The icons windows carry; any thread.
std::shared_ptr<WindowIconReader> windowIcons();
// Each monitor's area without panels and docks.
std::shared_ptr<ScreenAreaProvider> screenAreas();

// System-wide key combinations; lives on the GUI thread.
std::unique_ptr<KeyGrabber> makeKeyGrabber(QObject *parent = nullptr);
// The whole keyboard for a panel while it is shown; lives on the GUI thread.
std::unique_ptr<KeyboardGrab> makeKeyboardGrab(QObject *parent = nullptr);

// A microphone or the system audio, from the sound server.
std::unique_ptr<AudioCapture> makeAudioCapture(AudioSourceKind kind, const std::optional<QString> &device = std::nullopt);

// Panels and overlays: translucency, every desktop, visibility.
OverlayWindowSupport &overlayWindows();

}  // namespace platform
