#pragma once
#include "updates/UpdateViewColors.h"
#include "updates/WhatsNewSheet.h"

#include <QObject>
#include <QPointer>

class SettingsStore;
class QWidget;

namespace updates {

class UpdateCoordinator;

// Shows the coordinator's release notes as a sheet over `host` (the main
// content, on screen only once the legal terms are accepted) when the host
// comes on screen and whenever the notes change; Continue acknowledges them.
class WhatsNewPresentation : public QObject {
    Q_OBJECT
public:
    WhatsNewPresentation(UpdateCoordinator &coordinator, SettingsStore &defaults, QWidget *host,
                         UpdateViewColors colors = {});
    ~WhatsNewPresentation() override;

    bool isPresented() const { return m_sheet != nullptr; }
    WhatsNewSheet *sheet() const { return m_sheet; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void update();

    UpdateCoordinator &m_coordinator;
    SettingsStore &m_defaults;
    QPointer<QWidget> m_host;
    UpdateViewColors m_colors;
    QPointer<WhatsNewSheet> m_sheet;
};

}  // namespace updates
