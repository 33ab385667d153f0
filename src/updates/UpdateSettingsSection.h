#pragma once
#include "updates/UpdateViewColors.h"

#include <QFrame>

class QLabel;
class QPushButton;

namespace updates {

class UpdateCoordinator;

// The Updates box of the About tab: version and channel, the last check,
// and either the check button or, in a build without update checks, a note
// and the download page.
class UpdateSettingsSection : public QFrame {
    Q_OBJECT
public:
    UpdateSettingsSection(UpdateCoordinator &updates, const QString &version, const QString &build,
                          const UpdateViewColors &colors = {}, QWidget *parent = nullptr);

    // "Vellumark 1.1.0 (42) · Direct".
    static QString versionLine(const QString &version, const QString &build);
    static QString unconfiguredNote();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    UpdateCoordinator &m_updates;
    QLabel *m_lastChecked = nullptr;
    QPushButton *m_check = nullptr;
};

}  // namespace updates
