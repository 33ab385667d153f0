#include "app/flows/HotkeyRouting.h"

#include "app/coordinator/AppStateDependencies.h"
#include "app/coordinator/PublishedState.h"
#include "app/coordinator/WindowSwitching.h"
#include "hotkeys/GlobalHotkeyMonitor.h"
#include "hotkeys/SystemHotkeyCenter.h"
#include "hotkeys/SystemShortcutCatalog.h"

#include <QPointer>

HotkeyRouting::HotkeyRouting(PublishedState &state, const AppStateDependencies &deps,
                             std::function<void(HotkeyAction)> dispatch, QObject *parent)
    : QObject(parent), m_state(state), m_deps(deps),
      m_monitor(std::make_unique<GlobalHotkeyMonitor>(*deps.hotkeyCenter))
{
    QPointer<HotkeyRouting> self(this);
    m_monitor->onAction = [self, dispatch = std::move(dispatch)](HotkeyAction action) {
        if (self) dispatch(action);
    };
    m_monitor->onRegistrationChange = [self](const QSet<QString> &failed) {
        if (self) self->m_state.setUnavailableHotkeyIDs(failed);
    };
}

HotkeyRouting::~HotkeyRouting() { m_monitor->stop(); }

void HotkeyRouting::load()
{
    m_state.setHotkeys(HotkeyRegistry::loadedOverDefaults(m_state.defaults()));
    registerBindings();
}

void HotkeyRouting::registerBindings()
{
    m_monitor->registry = m_state.hotkeys();
    if (m_monitor->isRunning()) m_monitor->registerAll();
}

void HotkeyRouting::start() { m_monitor->start(); }
void HotkeyRouting::stop() { m_monitor->stop(); }

void HotkeyRouting::applyHotkeys()
{
    m_state.hotkeys().save(m_state.defaults());
    registerBindings();
}

void HotkeyRouting::setHotkeysSuspended(bool suspended)
{
    if (suspended) {
        m_monitor->stop();
        if (m_deps.windowPeek) m_deps.windowPeek->stopExtraShortcuts();
        return;
    }
    registerBindings();
    m_monitor->start();
    if (m_deps.windowPeek) m_deps.windowPeek->startExtraShortcuts();
}

std::optional<HotkeyAvailabilityIssue> HotkeyRouting::hotkeyAvailabilityIssue(const HotkeyBinding &binding) const
{
    const QString key = binding.normalizedKey();
    if (key.isEmpty()) return std::nullopt;
    if (const auto code = m_deps.hotkeyCenter->keyCode(key)) {
        for (const auto &shortcut : m_state.desktopShortcuts())
            if (shortcut.keyCode == *code && shortcut.modifiers == binding.modifiers)
                return HotkeyAvailabilityIssue::desktopShortcut;
    }
    if (m_state.unavailableHotkeyIDs().contains(binding.id)) return HotkeyAvailabilityIssue::unavailable;
    return std::nullopt;
}

void HotkeyRouting::refreshDesktopShortcuts()
{
    SystemShortcutCatalog::readDesktopShortcutsInBackground(this, [this](const auto &shortcuts) {
        SystemHotkeyCenter &center = *m_deps.hotkeyCenter;
        const auto layout = center.layoutKeyCodes();
        m_state.setDesktopShortcuts(SystemShortcutCatalog::withKeyCodes(
            shortcuts, [&](const QString &name) { return center.keyCode(name, &layout); }));
    });
}
