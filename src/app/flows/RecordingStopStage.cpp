/*
 * Takes a running recording to its end: the recorders stop on worker threads, their files leave
 * the journal, and the results go into the history with one notice and one joined error text.
 * stop() gives all recorders the same end moment and finishes the primary one first; finishStop()
 * then turns its outcome into a result and has stopCompanions() finish the others one after
 * another. A primary that fails ends the stage with finished(false), otherwise the history is
 * filled in a queued call that ends with finished(true). Session, history and messages are touched
 * only in the callbacks, never in the worker lambdas, which work on copies. attach() has to come
 * before stop(), which uses the state unchecked.
 */
#include "app/flows/RecordingStopStage.h"

#include "app/coordinator/FlowContext.h"
#include "app/flows/EditorFlows.h"
#include "app/flows/HistoryFlows.h"
#include "app/flows/RecordingFlowSupport.h"
#include "capture/FreedMemory.h"
#include "history/HistoryItem.h"
#include "platform/Log.h"
#include "recording/RecordingJournal.h"

#include <QFileInfo>
#include <QThreadPool>

#include <algorithm>

namespace {
// A frame rate set in the config wins but is capped, so 120 gives 60; zero or less falls back to
// the default of the quality. The clamp is done in 64 bits, before the cast to int could cut a
// large value.
int resultFPS(const RecordingConfig &config)
{
    if (config.fps > 0) return int(std::clamp<int64_t>(config.fps, 1, 60));
    return RecordingQualityInfo::defaultFPS(config.quality);
}
}  // namespace

// The pool is kept by reference, so it has to outlive this stage.
RecordingStopStage::RecordingStopStage(QThreadPool &primaryWork, QObject *parent)
    : QObject(parent), m_primaryWork(primaryWork)
{
}

// The journal may be null, and each use checks for that.
void RecordingStopStage::attach(FlowContext &state, std::shared_ptr<const RecordingJournal> journal)
{
    m_state = &state;
    m_journal = std::move(journal);
}

void RecordingStopStage::stop(std::shared_ptr<ScreenRecording> rec, std::vector<RecordingCompanion> companions,
                              int64_t stopNs, std::function<QString(const QDateTime &)> fileURL)
{
    // Set before any work is queued: RecordingFlows::stopRecording() asks isStopping() and lets a
    // second request wait instead of stopping the recorders twice.
    m_stopping = true;
    m_stoppedByFullDisk = false;
    m_companions = std::move(companions);
    m_fileURL = std::move(fileURL);
    // Read here because the worker must not touch the session; the lambda gets its own copy of the
    // path.
    const QString url = m_state->recordingSession().outputURL.value_or(QString());
    // Every recorder ends at this moment, also those finished one after
    // another afterwards.
    rec->endAt(stopNs);
    for (const RecordingCompanion &c : m_companions) c.recorder->endAt(stopNs);
    qCInfo(lcRecording, "recording stopped at %lld ms: %s", static_cast<long long>(stopNs / 1'000'000),
           qUtf8Printable(url));
    runFileWorkOffGuiThread(&m_primaryWork, this,
                            [rec, stopNs, journal = m_journal, url] {
                                // The journal entry goes only after stopAt() has returned. A
                                // process that dies during the stop leaves the entry behind, and
                                // RecordingRecovery picks the file up at the next start.
                                auto stopped = rec->stopAt(stopNs);
                                // Finished or failed, the recorder is done with the file.
                                if (journal) journal->remove(url);
                                return stopped;
                            },
                            [this, stopNs](const std::expected<RecordingStopResult, AnyCaptureError> &outcome) {
                                // The date is taken when the recorder is done, so it can be later
                                // than stopNs, which marks where the recording itself ends.
                                finishStop(outcome, QDateTime::currentDateTimeUtc(), stopNs);
                            });
}

// The flag is cleared before the signal, so that a directly connected slot finds the stage idle
// again.
void RecordingStopStage::finish(bool recorded)
{
    m_stopping = false;
    emit finished(recorded);
}

void RecordingStopStage::finishStop(const std::expected<RecordingStopResult, AnyCaptureError> &outcome,
                                    QDateTime stoppedAt, int64_t stopNs)
{
    if (!m_state) return;
    const RecordingSession session = m_state->recordingSession();
    const int fps = resultFPS(session.config);
    if (!outcome) {
        m_stoppedByFullDisk = isDiskFullError(outcome.error());
        const QString message = recordingFailureText(outcome.error());
        // The error is shown only once the companions have stopped too, so finished(false) never
        // goes out while a recorder of this recording is still being finished.
        stopCompanions(session.config.mode, fps, stopNs, [this, message](CompanionStop) {
            m_state->setLastCaptureError(message);
            emit recordersStopped();
            freedmemory::releaseSoon();
            finish(false);
        });
        return;
    }
    RecordingResult primary;
    primary.id = QUuid::createUuid();
    primary.mode = session.config.mode;
    primary.createdAt = stoppedAt;
    // value_or() evaluates its argument even when the session has a path, so m_fileURL is called
    // every time and must hold a callable.
    primary.fileURL = session.outputURL.value_or(m_fileURL(stoppedAt.toLocalTime()));
    primary.fileName = QFileInfo(primary.fileURL).fileName();
    primary.durationSeconds = outcome->durationSeconds;
    primary.pixelWidth = outcome->pixelWidth;
    primary.pixelHeight = outcome->pixelHeight;
    primary.fps = fps;
    // A full disk stopped the recording: that is what the user is told, not
    // the writer's failure.
    const bool diskFull = outcome->diskFull;
    // Has to be set before finish(): the handler for an unexpected end reads it and then keeps its
    // own notice back.
    m_stoppedByFullDisk = diskFull;
    const std::optional<AnyCaptureError> partial = diskFull ? std::nullopt : outcome->partialFailure;
    const bool cameraLost = outcome->cameraLost;
    const bool cameraGaveNothing = outcome->cameraGaveNothing;
    stopCompanions(session.config.mode, fps, stopNs, [this, primary, partial, diskFull, cameraLost,
                                                      cameraGaveNothing](CompanionStop companions) {
        emit recordersStopped();
        // The recorders' frames, encoders and sound buffers are gone.
        freedmemory::releaseSoon();
        QPointer<RecordingStopStage> self(this);
        // One turn of the event loop first, as every other caller of the
        // history expects the stop's state to be published.
        QMetaObject::invokeMethod(this, [self, primary, partial, companions, diskFull, cameraLost, cameraGaveNothing] {
            if (!self || !self->m_state) return;
            // The clip editor opens the first recording: the one with the
            // camera movie and the bubble's project.
            self->recordResult(primary);
            for (const RecordingResult &r : companions.results) self->recordResult(r, false);
            // recordResult() sets a notice for each file, so the summary has to come after those
            // calls. Two companion results and the primary give "Saved 3 recordings".
            if (!companions.results.empty())
                self->m_state->setLastCaptureNotice(
                    QStringLiteral("Saved %1 recordings (one per display).").arg(companions.results.size() + 1));
            // Set last of the notices, so that the full disk is what the user reads in the end.
            if (diskFull) self->m_state->setLastCaptureNotice(diskFullSavedText(primary.durationSeconds));
            QStringList errors;
            if (partial) errors << captureErrorMessage(*partial);
            if (cameraLost)
                errors << QStringLiteral("The camera stopped during the recording; the screen was recorded to the end "
                                         "without it.");
            if (cameraGaveNothing)
                errors << QStringLiteral("The camera gave no picture during the recording; the screen was recorded "
                                         "without it.");
            for (const QString &f : companions.failures) errors << f;
            if (!errors.isEmpty()) self->m_state->setLastCaptureError(errors.join(QLatin1Char('\n')));
            self->finish(true);
        }, Qt::QueuedConnection);
    });
}

// Stops the companions in a chain: each callback starts the next index, so the shared result needs
// no lock. With two companions the step runs for 0, 1 and 2, and 2 reports the outcome. With none,
// `done` runs before this call returns.
void RecordingStopStage::stopCompanions(RecordingMode mode, int fps, int64_t stopNs,
                                        std::function<void(CompanionStop)> done)
{
    std::vector<RecordingCompanion> companions = std::exchange(m_companions, {});
    auto result = std::make_shared<CompanionStop>();
    // The step holds a pointer to itself, which keeps it alive between the asynchronous stops; the
    // last step has to break that cycle.
    auto next = std::make_shared<std::function<void(size_t)>>();
    QPointer<RecordingStopStage> self(this);
    *next = [self, companions, mode, fps, stopNs, result, next, done](size_t i) {
        if (!self) return;
        if (i >= companions.size()) {
            // Resetting the shared step destroys this closure: copy first.
            auto finish = done;
            const CompanionStop outcome = *result;
            // `next` belongs to the closure about to be destroyed, so a local pointer keeps the
            // function object alive during the assignment. After it only locals may be used.
            auto keep = next;
            *keep = nullptr;  // breaks the cycle of the shared step
            finish(outcome);
            return;
        }
        const RecordingCompanion c = companions[i];
        runOffGuiThread(self.data(),
                        [c, stopNs, journal = self->m_journal] {
                            struct Outcome {
                                std::expected<RecordingStopResult, AnyCaptureError> stop;
                                std::optional<PlayableVideo> playable;
                            };
                            Outcome o{c.recorder->stopAt(stopNs), std::nullopt};
                            if (journal) journal->remove(c.url);
                            // A good stop brings its own length and size; only after a failure is
                            // the file read for them, still on the worker.
                            if (!o.stop) o.playable = playableVideo(c.url);
                            return o;
                        },
                        [self, c, mode, fps, result, next, i](const auto &o) {
                            if (!self) return;
                            const QDateTime now = QDateTime::currentDateTimeUtc();
                            RecordingResult r;
                            r.id = QUuid::createUuid();
                            r.mode = mode;
                            r.createdAt = now;
                            r.fileURL = c.url;
                            r.fileName = QFileInfo(c.url).fileName();
                            r.fps = fps;
                            if (o.stop) {
                                r.durationSeconds = o.stop->durationSeconds;
                                r.pixelWidth = o.stop->pixelWidth;
                                r.pixelHeight = o.stop->pixelHeight;
                                result->results.push_back(r);
                            } else {
                                // The file is kept; what can be played still
                                // enters the history.
                                const QString message = recordingFailureText(o.stop.error());
                                if (o.playable) {
                                    r.durationSeconds = o.playable->durationSeconds;
                                    r.pixelWidth = o.playable->pixelWidth;
                                    r.pixelHeight = o.playable->pixelHeight;
                                    // A failed but playable companion lands in both lists: it
                                    // counts in the number of saved recordings and also adds a
                                    // line to the error text.
                                    result->results.push_back(r);
                                    // One arg() call fills all places at once, so a percent sign
                                    // in the label or message is not taken for another
                                    // placeholder.
                                    result->failures.push_back(QStringLiteral("%1 stopped with an error: %2 What was "
                                                                              "recorded is kept in %3.")
                                                                   .arg(c.display.label(), message, r.fileName));
                                } else {
                                    result->failures.push_back(
                                        QStringLiteral("%1 stopped with an error: %2 The unplayable file is kept at %3.")
                                            .arg(c.display.label(), message, c.url));
                                }
                            }
                            (*next)(i + 1);
                        });
    };
    (*next)(0);
}

// Uses m_state unchecked, so the caller makes sure it is still there.
void RecordingStopStage::recordResult(const RecordingResult &result, bool openInEditor)
{
    HistoryItem item;
    item.id = result.id;
    item.kind = CaptureKind::recording;
    item.createdAt = result.createdAt;
    item.fileName = result.fileName;
    item.fileURL = result.fileURL;
    item.pixelWidth = result.pixelWidth;
    item.pixelHeight = result.pixelHeight;
    item.durationSeconds = result.durationSeconds;
    m_state->historyFlows().addHistoryItem(item);
    m_state->setSection(AppSection::history);
    m_state->setLastCaptureNotice(QStringLiteral("Recording saved — ") + result.fileName +
                                  QStringLiteral(". Open it below, or use Show in Folder."));
    if (!openInEditor) return;
    QPointer<FlowContext> state = m_state;
    // Queued, so the editor opens after the running handler has entered the remaining results and
    // called finish(true). The state is checked again because it may be gone by then.
    QMetaObject::invokeMethod(this, [state, result] {
        if (state) state->editors().openClipEditor(result.fileURL, result.fps, result.durationSeconds);
    }, Qt::QueuedConnection);
}
