#pragma once
#include "media/ClipExportThread.h"
#include "media/NarrationExport.h"

#include <optional>

// The narration export on its own worker thread, as the clip editor's
// Export audio runs it: progress as the sound is read, cancel() stops it at
// the next piece of sound, and a job that goes while it runs (the
// application quitting) cancels it; a cancelled export leaves no file.
class NarrationExportJob : public ClipExportThread {
    Q_OBJECT
public:
    NarrationExportJob(QString source, QString destination, ClipProject project, QObject *parent = nullptr);

    void start();
    const QString &destination() const { return m_destination; }
    // Set once finished(false) has been emitted.
    const std::optional<ClipAudioExporter::ExportError> &error() const { return m_error; }

signals:
    void finished(bool succeeded);

private:
    QString m_source;
    QString m_destination;
    ClipProject m_project;
    std::optional<ClipAudioExporter::ExportError> m_error;
};
