#pragma once
#include "shared/CaptureErrors.h"
#include "capture/RecordableDisplay.h"
#include "recording/RecordingSession.h"
#include "recording/ScreenRecording.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <vector>

class FlowContext;
class QThreadPool;
class RecordingJournal;

// A recorder of a further chosen display, beside the primary one.
struct RecordingCompanion {
    std::shared_ptr<ScreenRecording> recorder;
    QString url;
    RecordableDisplay display;
};

// The way out of a recording: every recorder ends at the moment the user
// stopped it, the primary one on its own queue and the companions one after
// another on workers; what they recorded enters the history, the first
// recording opens in the clip editor, and what went wrong is told. A
// companion that failed still enters the history when its file can be
// played. GUI thread; the recorders stop off it.
class RecordingStopStage : public QObject {
    Q_OBJECT
public:
    // `primaryWork` is the primary recorder's queue, shared with its start.
    explicit RecordingStopStage(QThreadPool &primaryWork, QObject *parent = nullptr);

    void attach(FlowContext &state, std::shared_ptr<const RecordingJournal> journal);

    // Between a stop and the end of the recording it stopped.
    bool isStopping() const { return m_stopping; }
    // The last stop ended a recording that filled the disk.
    bool stoppedByFullDisk() const { return m_stoppedByFullDisk; }
    // Ends the recording of the published session, marked as stopping, at
    // `stopNs` (monotonic). `fileURL` names a recording that had no file
    // name, from the moment it stopped.
    void stop(std::shared_ptr<ScreenRecording> primary, std::vector<RecordingCompanion> companions, int64_t stopNs,
              std::function<QString(const QDateTime &)> fileURL);

signals:
    // Every recorder is done: the session goes back to idle and the windows
    // come back, before the results enter the history.
    void recordersStopped();
    // The recording is over; `recorded`: its results are in the history.
    void finished(bool recorded);

private:
    struct CompanionStop {
        std::vector<RecordingResult> results;
        std::vector<QString> failures;  // sentences naming the display
    };
    void finishStop(const std::expected<RecordingStopResult, AnyCaptureError> &outcome, QDateTime stoppedAt,
                    int64_t stopNs);
    void stopCompanions(RecordingMode mode, int fps, int64_t stopNs, std::function<void(CompanionStop)> done);
    // Enters a recording in the history, and opens it in the clip editor
    // when `openInEditor`.
    void recordResult(const RecordingResult &result, bool openInEditor = true);
    void finish(bool recorded);

    QThreadPool &m_primaryWork;
    QPointer<FlowContext> m_state;
    std::shared_ptr<const RecordingJournal> m_journal;
    // What the stop under way stops beyond the primary recorder, and names
    // a recording without a file name.
    std::vector<RecordingCompanion> m_companions;
    std::function<QString(const QDateTime &)> m_fileURL;
    bool m_stopping = false;
    bool m_stoppedByFullDisk = false;
};
