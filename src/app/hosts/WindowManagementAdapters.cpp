/*
 * Connects the drag monitor, the display layout coordinator and the snap palette to the rest of
 * the application through callbacks. The first two read their settings from the snap service on
 * each call, so a changed preference applies without a restart. They hold the service weakly and
 * fall back to neutral answers once it is gone. Constructing an adapter only wires it; the monitor
 * and the coordinator begin work in start().
 */
#include "app/hosts/WindowManagementAdapters.h"

#include "platform/DisplayChanges.h"
#include "platform/Displays.h"
#include "platform/InputEvents.h"
#include "platform/Platform.h"
#include "windows/DisplayLayoutCoordinator.h"
#include "windows/DragEdgeSnapMonitor.h"
#include "windows/SnapPaletteController.h"
#include "windows/WindowSnapService.h"


DragEdgeSnapAdapter::DragEdgeSnapAdapter(std::shared_ptr<WindowSnapService> snap,
                                         std::shared_ptr<DisplayProvider> displays)
{
    const auto platform = WindowSnapService::x11Platform();
    // The monitor shares the window and screen access of the snap service's platform, and gets an
    // input monitor of its own.
    m_monitor = std::make_unique<DragEdgeSnapMonitor>(DragEdgeSnapMonitor::Platform{
        std::shared_ptr<GlobalInputMonitor>(makeGlobalInputMonitor()), platform.windows, platform.screens,
        std::move(displays)});
    // A shared pointer in the callbacks would keep the service alive for as long as the monitor;
    // the weak one is locked for the length of each call.
    std::weak_ptr<WindowSnapService> weak = snap;
    m_monitor->preferences = [weak] {
        auto s = weak.lock();
        return s ? s->preferences() : WindowSnapPreferences::defaultPreferences();
    };
    // A drop that arrives after the service has gone is ignored.
    m_monitor->onZoneAction = [weak](WindowSnapAction action, std::optional<TargetWindow> target, QPointF at) {
        if (auto s = weak.lock()) s->performDrop(action, target, at);
    };
}

DragEdgeSnapAdapter::~DragEdgeSnapAdapter() = default;

void DragEdgeSnapAdapter::start() { m_monitor->start(); }

DisplayLayoutsAdapter::DisplayLayoutsAdapter(std::shared_ptr<WindowSnapService> snap)
    : m_coordinator(std::make_unique<DisplayLayoutCoordinator>())
{
    std::weak_ptr<WindowSnapService> weak = snap;
    auto &c = *m_coordinator;
    c.isEnabled = [weak] {
        auto s = weak.lock();
        // Without the service the feature counts as switched off.
        return s && s->preferences().restoreLayoutOnDisplayChange;
    };
    c.memory = [weak] {
        auto s = weak.lock();
        return s ? s->preferences().displayLayoutMemory : DisplayLayoutMemory{};
    };
    c.updateMemory = [weak](const DisplayLayoutMemory &memory) {
        auto s = weak.lock();
        if (!s) return;
        // The preferences are read, changed in one field and written back whole, so the other
        // settings keep their current values.
        auto prefs = s->preferences();
        prefs.displayLayoutMemory = memory;
        s->setPreferences(prefs);
    };
    // The service reads and moves the windows on its worker and hands the
    // results back here on the GUI thread; without it, nothing was read or moved.
    c.captureWindows = [weak](DisplayLayoutCoordinator::Captured done) {
        // `done` is moved only when there is a service to take it; the else branch still holds it
        // and reports an empty capture, so the coordinator isn't left waiting.
        if (auto s = weak.lock()) s->captureLayout(std::move(done));
        else done({});
    };
    c.applyLayout = [weak](const std::vector<WindowLayoutEntry> &entries, DisplayLayoutCoordinator::Applied done) {
        // As with the capture, a missing service is answered at once, here with 0 windows moved.
        if (auto s = weak.lock()) s->applyLayout(entries, std::move(done));
        else done(0);
    };
    // onAnnounce is looked up at each announcement, so it may be set after construction; until
    // then the text is dropped.
    c.announce = [this](const QString &text) {
        if (onAnnounce) onAnnounce(text);
    };
}

DisplayLayoutsAdapter::~DisplayLayoutsAdapter() = default;

void DisplayLayoutsAdapter::start()
{
    // A repeated start() returns here, before it could replace the screen monitor.
    if (m_coordinator->isStarted()) return;
    m_coordinator->start();
    watchScreens();
}

void DisplayLayoutsAdapter::watchScreens()
{
    // The platform reports each burst of monitor changes once; the
    // coordinator waits for the arrangement to settle.
    m_screenChanges = platform::makeDisplayChangeMonitor();
    // The coordinator is the connection's receiver, so the connection ends when either it or the
    // monitor is destroyed.
    QObject::connect(m_screenChanges.get(), &DisplayChangeMonitor::displaysChanged, m_coordinator.get(),
                     &DisplayLayoutCoordinator::screenParametersChanged);
}

void DisplayLayoutsAdapter::rememberNow() { m_coordinator->rememberNow(); }

SnapPaletteAdapter::SnapPaletteAdapter() : m_controller(std::make_unique<SnapPaletteController>()) {}

SnapPaletteAdapter::~SnapPaletteAdapter() = default;

// The panel's existence is the only record of being shown; the adapter keeps no flag that could
// fall out of step.
bool SnapPaletteAdapter::isShown() const { return m_controller->panel() != nullptr; }

void SnapPaletteAdapter::show(std::function<void(WindowSnapAction)> choice) { m_controller->show(std::move(choice)); }

void SnapPaletteAdapter::hide() { m_controller->closePanel(); }
