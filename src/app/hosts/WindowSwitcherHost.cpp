/*
 * Wires one WindowPeekController to the desktop services, the moment reader and the keyboard grab,
 * then forwards the coordinator's calls to it. The controller holds raw pointers to those objects,
 * so the host creates them first and deletes the controller before they go. Preferences reach the
 * controller and both monitors as callbacks that end in preferences(). Window watching is brought
 * in line with them at construction, in present() and in startExtraShortcuts().
 */
#include "app/hosts/WindowSwitcherHost.h"

#include "hotkeys/SystemHotkeyCenter.h"
#include "platform/OffGuiThread.h"
#include "platform/Platform.h"
#include "platform/SettingsStore.h"
#include "switcher/DockPeekMonitor.h"
#include "switcher/ExtraSwitcherShortcuts.h"
#include "switcher/SwitcherController.h"
#include "switcher/WindowPeekDesktopServices.h"
#include "windows/WindowSnapService.h"

#include <atomic>

namespace {

// Who has the focus, the screens and the pointer, read on a worker with the
// worker's own connections.
class DesktopMomentReader : public WindowPeekDesktopState {
public:
    void read(QObject *context, std::function<void(WindowPeekDesktopMoment)> done) override
    {
        // The worker's lambda holds its own reference to the flag and does not capture the reader,
        // so storing the result stays valid even if the reader has been destroyed meanwhile.
        auto trusted = m_trusted;
        runOffGuiThread(
            context,
            [trusted] {
                WindowPeekDesktopMoment moment;
                auto windows = platform::windowList();
                moment.activeWindow = windows->activeWindow();
                // The front application is the active window's own: asking
                // for it alone, not for every running application, keeps
                // this quick with hundreds of windows open.
                if (const auto front = windows->pidOf(moment.activeWindow))
                    moment.frontmostPID = static_cast<int32_t>(*front);
                moment.screens = platform::screenAreas()->screens();
                auto displays = platform::displays();
                // The space must be set before the pointer is converted, because pointToPoints
                // works from these displays. With no pointer pixel, moment.pointer keeps its
                // initial value.
                moment.space = CoordinateSpace::fromDisplays(displays->displays());
                if (auto pixel = displays->pointerPixel()) moment.pointer = moment.space.pointToPoints(*pixel);
                trusted->store(platform::windowOperations()->trusted());
                return moment;
            },
            std::move(done));
    }
    // Answers at once from what the latest read stored, without asking the platform on the calling
    // thread.
    bool accessibilityTrusted() override { return m_trusted->load(); }

private:
    // Starts as true, so accessibilityTrusted() says yes until a first read has stored the real
    // answer. Atomic because the worker writes it while another thread may load it.
    std::shared_ptr<std::atomic<bool>> m_trusted = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace

WindowSwitcherHost::WindowSwitcherHost(std::shared_ptr<SettingsStore> store, SystemHotkeyCenter *hotkeys,
                                       std::shared_ptr<WindowSnapService> snap)
    : m_store(std::move(store)), m_snap(std::move(snap))
{
    m_services = std::make_unique<WindowPeekDesktopServices>(WindowPeekDesktopServices::desktopPlatform());
    m_desktop = std::make_unique<DesktopMomentReader>();
    m_keyboard = platform::makeKeyboardGrab();
    WindowPeekController::Services services;
    services.windows = m_services.get();
    services.pictures = m_services.get();
    services.actions = m_services.get();
    services.desktop = m_desktop.get();
    services.keyboard = m_keyboard.get();
    m_controller = new WindowPeekController(services, this);
    m_controller->preferences = [this] { return preferences(); };
    // Asked for at each call, so a changed gap is picked up; 8.0 stands in when the host was given
    // no snap service.
    m_controller->snapGap = [this] { return m_snap ? m_snap->gap() : 8.0; };
    // The host's own callback is looked up when the event arrives, so it can be assigned or
    // replaced after construction.
    m_controller->onArrangeApplied = [this](const QString &text) {
        if (onArrangeApplied) onArrangeApplied(text);
    };
    // Without a hotkey center m_extra stays null, and starting or stopping the extra shortcuts
    // then does nothing to them.
    if (hotkeys) {
        m_extra = std::make_unique<WindowPeekExtraHotkeyMonitor>(*hotkeys);
        m_extra->preferences = [this] { return preferences(); };
        m_extra->onShortcut = [this](const WindowPeekShortcut &slot) {
            if (onShortcut) onShortcut(slot.id);
        };
    }
    m_dockPeek = std::make_unique<DockPeekMonitor>();
    m_dockPeek->preferences = [this] { return preferences(); };
    m_dockPeek->isSwitcherPresented = [this] { return m_controller->isPresented(); };
    // Comes last because it uses both m_services and m_controller.
    followWindows();
}

void WindowSwitcherHost::followWindows()
{
    // Only a switcher that is turned on keeps the windows and their
    // pictures current.
    m_services->setWatching(preferences().enabled);
    if (preferences().enabled) m_controller->prepareFirstShowing();
}

// As a QObject child the controller would otherwise be deleted in ~QObject, which runs after this
// class's members are gone. Deleting it here also removes it from the parent's children, so it is
// not deleted twice.
WindowSwitcherHost::~WindowSwitcherHost()
{
    // The controller's answers must not outlive the services they came from.
    delete m_controller;
    m_controller = nullptr;
}

// A missing store, a missing record and a record that fromJson rejects all lead to the defaults,
// so callers always get a usable value.
WindowPeekPreferences WindowSwitcherHost::preferences() const
{
    if (m_store)
        if (auto data = m_store->data(WindowPeekPreferences::kStoreKey))
            if (auto stored = WindowPeekPreferences::fromJson(*data)) return *stored;
    return WindowPeekPreferences::defaults();
}

bool WindowSwitcherHost::isEnabled() const { return preferences().enabled; }
bool WindowSwitcherHost::isPresented() const { return m_controller->isPresented(); }
// Also true while the controller reports that it is presenting but has no session yet.
bool WindowSwitcherHost::hasSession() const
{
    return m_controller->session().has_value() || m_controller->isPresenting();
}

// An id that matches no stored shortcut leaves slot empty, so the controller is called just as if
// no id had been given. Should two shortcuts share an id, the later one wins, because the loop
// does not stop at a match.
void WindowSwitcherHost::present(const std::optional<QString> &shortcutID)
{
    followWindows();
    std::optional<WindowPeekShortcut> slot;
    if (shortcutID) {
        const auto prefs = preferences();
        for (const auto &candidate : prefs.shortcuts)
            if (candidate.id == *shortcutID) slot = candidate;
    }
    m_controller->present(slot);
}

void WindowSwitcherHost::presentOrAdvance() { m_controller->presentOrAdvance(); }
void WindowSwitcherHost::dismiss(bool notify) { m_controller->dismiss(notify); }
void WindowSwitcherHost::releaseThumbnails() { m_controller->purgeCaches(); }

void WindowSwitcherHost::startExtraShortcuts()
{
    followWindows();
    if (m_extra) m_extra->start();
}

void WindowSwitcherHost::stopExtraShortcuts()
{
    if (m_extra) m_extra->stop();
}

void WindowSwitcherHost::stopDockPeek() { m_dockPeek->stop(); }
