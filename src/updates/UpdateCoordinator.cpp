/*
 * Sits between the views and the update driver, passing checks and their state through to the
 * driver while holding only the pending release notes itself.
 */
#include "updates/UpdateCoordinator.h"

#include "platform/SettingsStore.h"
#include "updates/DirectUpdateDriver.h"

#include <QPointer>

namespace updates {

UpdateCoordinator::UpdateCoordinator(DirectUpdateDriver &driver, QObject *parent) : QObject(parent), m_driver(driver)
{
    connect(&driver, &DirectUpdateDriver::busyChanged, this, &UpdateCoordinator::canCheckChanged);
}

UpdateCoordinator &UpdateCoordinator::shared()
{
    // A child of the shared driver: made again with it should the
    // application object be replaced.
    static QPointer<UpdateCoordinator> instance;
    if (!instance) instance = new UpdateCoordinator(DirectUpdateDriver::shared(), &DirectUpdateDriver::shared());
    return *instance;
}

void UpdateCoordinator::setWhatsNew(std::optional<ReleaseNotesEntry> entry)
{
    // Compared before the move replaces the old value, and signalled after it, so a listener that
    // calls whatsNew() reads the new entry. Setting an equal entry emits nothing.
    const bool changed = entry != m_whatsNew;
    m_whatsNew = std::move(entry);
    if (changed) emit whatsNewChanged();
}

void UpdateCoordinator::acknowledgeWhatsNew(SettingsStore &defaults)
{
    // The version must be stored first, because the next line clears the entry it is read from.
    if (m_whatsNew) defaults.setString(QLatin1String(kLastSeenVersionKey), m_whatsNew->version);
    setWhatsNew(std::nullopt);
}

bool UpdateCoordinator::isConfigured() const { return m_driver.isConfigured(); }

bool UpdateCoordinator::canCheckForUpdates() const { return m_driver.canCheckForUpdates(); }

void UpdateCoordinator::checkForUpdates() { m_driver.checkForUpdates(); }

QString UpdateCoordinator::lastCheckedText() const { return m_driver.lastCheckedText(); }

}  // namespace updates
