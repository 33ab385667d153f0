#pragma once
#include <QObject>
#include <QString>
#include <functional>

struct RecordingConfig;

// Before a recording shows anything: when the camera is to be drawn into it
// with a background treatment that can't be drawn on this system (no
// segmentation module, models missing or damaged), the user is told why and
// chooses between recording the camera as it is and not recording. A
// blurred or replaced background is often chosen to hide something; it is
// never dropped without a word. GUI thread.
class CameraTreatmentCheck : public QObject {
    Q_OBJECT
public:
    // Asks whether to record the camera as it is; `why` says why the
    // treatment can't be drawn. `answer` gets true to record so.
    using Ask = std::function<void(const QString &treatment, const QString &why, std::function<void(bool)> answer)>;

    explicit CameraTreatmentCheck(Ask ask, QObject *parent = nullptr);

    // False when the start may go on now. True when it must wait: the
    // treatment is being looked into, or the user is being asked; `resume`
    // follows once the start may go on (the next call then lets it pass),
    // `declined` when the user chose not to record.
    bool holdsBack(const RecordingConfig &config, std::function<void()> resume, std::function<void()> declined);

private:
    void settle(bool available, const QString &why, const QString &treatment);
    void proceed();
    void decline();

    Ask m_ask;
    bool m_pending = false;
    bool m_cleared = false;
    std::function<void()> m_resume, m_declined;
};
