#include "updates/WhatsNewPresentation.h"

#include "updates/UpdateCoordinator.h"
#include "updates/WhatsNewSheet.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace updates {

WhatsNewPresentation::WhatsNewPresentation(UpdateCoordinator &coordinator, SettingsStore &defaults, QWidget *host,
                                           UpdateViewColors colors)
    : QObject(host), m_coordinator(coordinator), m_defaults(defaults), m_host(host), m_colors(colors)
{
    connect(&coordinator, &UpdateCoordinator::whatsNewChanged, this, &WhatsNewPresentation::update);
    host->installEventFilter(this);
    // The host may be on screen already; the sheet follows once it is laid out.
    QTimer::singleShot(0, this, &WhatsNewPresentation::update);
}

WhatsNewPresentation::~WhatsNewPresentation()
{
    if (m_sheet) m_sheet->deleteLater();
}

bool WhatsNewPresentation::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && event->type() == QEvent::Show) QTimer::singleShot(0, this, &WhatsNewPresentation::update);
    return false;
}

bool WhatsNewPresentation::isSettled() const { return m_closed || !m_coordinator.whatsNew(); }

void WhatsNewPresentation::update()
{
    const auto &entry = m_coordinator.whatsNew();
    if (m_sheet && (!entry || m_sheet->entry().version != entry->version)) {
        // Closing is not acknowledging: only Continue stores the version.
        m_sheet->reject();
        m_sheet->deleteLater();
        m_sheet = nullptr;
    }
    if (!entry || m_sheet || !m_host || !m_host->isVisible() || (m_held && m_held())) return;
    auto *sheet = new WhatsNewSheet(
        *entry,
        [this] {
            // The sheet closes itself after this; the cleared entry must not close it twice.
            m_sheet = nullptr;
            m_coordinator.acknowledgeWhatsNew(m_defaults);
        },
        m_colors, m_host->window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::finished, this, [this] {
        m_closed = true;
        emit settled();
    });
    m_sheet = sheet;
    sheet->open();
}

}  // namespace updates
