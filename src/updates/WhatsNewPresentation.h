#pragma once
#include "updates/UpdateViewColors.h"
#include "updates/WhatsNewSheet.h"

#include <QObject>
#include <QPointer>
#include <functional>

class SettingsStore;
class QWidget;

namespace updates {

class UpdateCoordinator;

// Shows the coordinator's release notes as a sheet over `host` (the main
// content, on screen only once the legal terms are accepted) when the host
// comes on screen and whenever the notes change; Continue acknowledges them.
// One sheet at a time: while a question that comes first is still to be
// answered (see holdWhile) the notes wait, and update() shows them after.
class WhatsNewPresentation : public QObject {
    Q_OBJECT
public:
    WhatsNewPresentation(UpdateCoordinator &coordinator, SettingsStore &defaults, QWidget *host,
                         UpdateViewColors colors = {});
    ~WhatsNewPresentation() override;

    bool isPresented() const { return m_sheet != nullptr; }
    // Nothing left to show in this run: no notes, or their sheet was shown
    // and closed (by Continue or otherwise).
    bool isSettled() const;
    WhatsNewSheet *sheet() const { return m_sheet; }
    // The notes wait while `held` says so; call update() when that changes.
    void holdWhile(std::function<bool()> held) { m_held = std::move(held); }
    // Shows, replaces or closes the sheet as the notes, the host and the hold are now.
    void update();

signals:
    // The sheet closed; isSettled() is true from now on.
    void settled();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    UpdateCoordinator &m_coordinator;
    SettingsStore &m_defaults;
    QPointer<QWidget> m_host;
    UpdateViewColors m_colors;
    QPointer<WhatsNewSheet> m_sheet;
    std::function<bool()> m_held;
    bool m_closed = false;
};

}  // namespace updates
