#pragma once
#include "history/HistoryItem.h"
#include "shared/ClipExportFormat.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <functional>

class ClipEditorModel;
#include "media/ClipExportJob.h"

// "Save as…": writes the edited clip as a new file in the recordings folder,
// named after the source with "-edited-" and the time, adds it to the
// history and says how it went on the editor's status line.
class ClipSaveAs : public QObject {
    Q_OBJECT
public:
    struct Target {
        QString recordingsFolder;
        std::function<void(const HistoryItem &)> addHistoryItem;
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    };

    ClipSaveAs(ClipEditorModel &model, Target target, QObject *parent = nullptr);

    // Starts a save; refused while one runs.
    void start(ClipExportFormat format);
    bool isRunning() const { return m_job != nullptr; }
    // The file a save at `moment` would write: the source's stem without its
    // old "-edited-" parts, the new time, sanitised and made unique.
    static QString destinationFor(const QString &sourcePath, ClipExportFormat format, const QString &folder,
                                  const QDateTime &moment);

    // The status line's sentence for a save that failed with `error`: a
    // full disk said plainly, a cancelled save as such.
    static QString failureText(const std::optional<AnyCaptureError> &error, ClipExportFormat format);

signals:
    void finished(bool saved);

private:
    void done(bool succeeded);

    ClipEditorModel &m_model;
    Target m_target;
    QPointer<ClipExportJob> m_job;
    QString m_destination;
    ClipExportFormat m_format = ClipExportFormat::mp4;
};
