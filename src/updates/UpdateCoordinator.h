#pragma once
#include "updates/ReleaseNotes.h"

#include <QObject>
#include <optional>

class SettingsStore;

namespace updates {

class DirectUpdateDriver;

// What the views observe of updates: the release notes to show once, and
// the checks the menu and the settings start. GUI thread only.
class UpdateCoordinator : public QObject {
    Q_OBJECT
public:
    explicit UpdateCoordinator(DirectUpdateDriver &driver, QObject *parent = nullptr);

    // The application's one coordinator, over the shared driver.
    static UpdateCoordinator &shared();

    const std::optional<ReleaseNotesEntry> &whatsNew() const { return m_whatsNew; }
    void setWhatsNew(std::optional<ReleaseNotesEntry> entry);
    // Stores the shown version as seen (when there is one) and clears it.
    void acknowledgeWhatsNew(SettingsStore &defaults);

    bool isConfigured() const;
    bool canCheckForUpdates() const;
    void checkForUpdates();
    QString lastCheckedText() const;
    DirectUpdateDriver &driver() const { return m_driver; }

signals:
    void whatsNewChanged();
    // A check started or ended: whether one can start changed.
    void canCheckChanged();

private:
    DirectUpdateDriver &m_driver;
    std::optional<ReleaseNotesEntry> m_whatsNew;
};

}  // namespace updates
