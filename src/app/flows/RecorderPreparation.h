#pragma once
#include "app/flows/RecordingStopStage.h"
#include "shared/CaptureErrors.h"
#include "capture/RecordableDisplay.h"
#include "recording/RecordingConfig.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QThreadPool>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class FlowContext;
class RecordingJournal;
class ScreenRecording;

// Gets the recorders of a recording ready while its countdown runs: the
// primary recorder on a queue of its own, where it is also stopped and
// undone one step after another in the order asked, and a recorder for each
// further chosen display on the shared workers; then begins them all at one
// moment. Every countdown gets a new number, so that a preparation that ends
// after its countdown was given up undoes itself. The work is file work that
// quitting waits for. GUI thread; the recorders get ready off it.
class RecorderPreparation : public QObject {
    Q_OBJECT
public:
    // What the countdown leads to.
    struct Target {
        RecordingMode mode = RecordingMode::display;
        uint32_t displayID = 0;
        std::optional<QRectF> cropRect;
        std::optional<uint32_t> windowID;
    };
    using Prepared = std::expected<void, AnyCaptureError>;

    // `makeCompanionRecorder` makes the recorder of each further display.
    explicit RecorderPreparation(std::function<std::shared_ptr<ScreenRecording>()> makeCompanionRecorder,
                                 QObject *parent = nullptr);
    ~RecorderPreparation() override;

    void attach(FlowContext &state, std::shared_ptr<const RecordingJournal> journal);
    // The primary recorder's queue.
    QThreadPool &primaryWork() { return m_primaryWork; }

    // Names the files and gets the primary recorder ready for `target`, and
    // one recorder for each of `alongside`, with the stored settings.
    void prepare(const Target &target, const std::vector<RecordableDisplay> &alongside);
    // Undoes what the countdown prepared (a cancel, a failed start): the
    // recorders are cancelled and their files leave the journal.
    void undo();
    // Begins every prepared recorder at `originNs` (monotonic); the target
    // is done with.
    void begin(int64_t originNs);

    uint64_t generation() const { return m_generation; }
    const std::optional<Target> &target() const { return m_target; }
    // The settings the recorders were got ready with.
    const RecordingConfig &config() const { return m_config; }
    const QString &primaryURL() const { return m_primaryURL; }
    // Every preparation has ended, the primary one with this outcome.
    bool isSettled() const { return m_preparing == 0 && m_primaryOutcome.has_value(); }
    const std::optional<Prepared> &primaryOutcome() const { return m_primaryOutcome; }
    // An undoing of the primary recorder is queued: it is no running recording.
    bool isUndoingPrimary() const { return m_primaryUndoing > 0; }
    // The companions got ready, and the sentences of those that couldn't be.
    std::vector<RecordingCompanion> &companions() { return m_companions; }
    const std::vector<QString> &companionFailures() const { return m_companionFailures; }
    // A free name for a new recording at `moment`, none of `taken`.
    QString fileURL(const QDateTime &moment, const QStringList &taken = {}) const;

signals:
    // The primary recorder can't record: told at once, also while the
    // countdown still runs.
    void primaryFailed(const AnyCaptureError &error);
    // A companion can't record: the sentence naming its display.
    void companionFailed(const QString &sentence);
    // A preparation ended; the others may still run.
    void prepared();
    // An undoing ended.
    void undone();

private:
    std::shared_ptr<ScreenRecording> primary() const;
    void primaryPrepared(uint64_t generation, const Prepared &outcome);
    void companionPrepared(uint64_t generation, const RecordingCompanion &companion, const Prepared &outcome);
    // Cancels a recorder and takes its file out of the journal, on `pool`
    // (the shared workers when none).
    void discard(std::shared_ptr<ScreenRecording> recorder, const QString &url, QThreadPool *pool = nullptr);

    std::function<std::shared_ptr<ScreenRecording>()> m_makeCompanionRecorder;
    QPointer<FlowContext> m_state;
    std::shared_ptr<const RecordingJournal> m_journal;
    std::optional<Target> m_target;
    RecordingConfig m_config;
    QString m_primaryURL;
    std::optional<Prepared> m_primaryOutcome;
    int m_preparing = 0;  // preparations still running
    uint64_t m_generation = 0;
    QThreadPool m_primaryWork;
    int m_primaryUndoing = 0;  // undoings of the primary recorder queued there
    std::vector<RecordingCompanion> m_companions;
    std::vector<QString> m_companionFailures;
};
