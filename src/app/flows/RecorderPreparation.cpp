/*
 * Readies the screen recorders off the GUI thread, so that begin() can start them together from
 * one origin. The order is attach(), prepare(), then begin() to record or undo() to give up. Each
 * outcome returns with the generation it was queued under, and one from an older generation is not
 * taken into the current state. Work on the primary recorder goes through a queue of its own,
 * because that recorder is used again from one preparation to the next.
 */
#include "app/flows/RecorderPreparation.h"

#include "app/coordinator/AppStateDependencies.h"
#include "app/coordinator/FlowContext.h"
#include "app/flows/RecordingFlowSupport.h"
#include "platform/Log.h"
#include "platform/OffGuiThread.h"
#include "recording/RecordingFileName.h"
#include "recording/RecordingJournal.h"
#include "recording/ScreenRecording.h"

#include <QDir>
#include <QFile>

RecorderPreparation::RecorderPreparation(std::function<std::shared_ptr<ScreenRecording>()> makeCompanionRecorder,
                                         QObject *parent)
    : QObject(parent), m_makeCompanionRecorder(std::move(makeCompanionRecorder))
{
    // One thread turns the pool into a queue: a cancel can't overtake the preparation before it,
    // and the next preparation waits for that cancel.
    m_primaryWork.setMaxThreadCount(1);
}

RecorderPreparation::~RecorderPreparation() = default;

void RecorderPreparation::attach(FlowContext &state, std::shared_ptr<const RecordingJournal> journal)
{
    m_state = &state;
    m_journal = std::move(journal);
}

std::shared_ptr<ScreenRecording> RecorderPreparation::primary() const
{
    return m_state ? m_state->dependencies().screenRecorder : nullptr;
}

// Needs attach() first. The names in taken are those given out but not yet on disk, which a look
// into the folder would miss.
QString RecorderPreparation::fileURL(const QDateTime &moment, const QStringList &taken) const
{
    const QString folder = m_state->recordingsDirectory();
    QDir().mkpath(folder);  // a folder that can't be made fails the recorder's start
    return recordingOutputPath(folder, m_state->recordingTemplate().pattern, moment.toLocalTime(), taken);
}

void RecorderPreparation::prepare(const Target &target, const std::vector<RecordableDisplay> &alongside)
{
    // From here on, outcomes still under way from an earlier call count as stale.
    const uint64_t generation = ++m_generation;
    m_target = target;
    m_primaryOutcome.reset();
    m_companions.clear();
    m_companionFailures.clear();
    RecordingConfig config = m_state->recordingConfig();
    config.mode = target.mode;
    // The recorders get no countdown of their own: the call of begin() decides when they start.
    config.countdownSeconds = 0;
    m_config = config;
    // The files are named now, all at once: they don't exist yet, so each
    // name must differ from the others by itself.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList taken{fileURL(now)};
    m_primaryURL = taken.front();
    // The camera belongs to the first recording alone (it has the camera
    // movie and the bubble's project, and a camera opens once); its preview
    // stays off every recorded monitor.
    RecordingConfig companionConfig = config;
    companionConfig.webcamEnabled = false;
    std::vector<uint32_t> alongsideIDs;
    for (const RecordableDisplay &display : alongside) alongsideIDs.push_back(display.id);
    primary()->setDisplaysRecordedAlongside(alongsideIDs);
    // Builds the task for one recorder. It holds copies of all it needs, shared pointers included,
    // so recorder and journal live until it has run. The journal is told before the session is
    // prepared and forgets the file again if that fails.
    auto prepare = [journal = m_journal](std::shared_ptr<ScreenRecording> rec, QString url, uint32_t displayID,
                                         std::optional<QRectF> crop, std::optional<uint32_t> windowID,
                                         RecordingConfig recorded) {
        return [=] {
            noteRecordingStarts(journal.get(), url);
            auto prepared = rec->prepareSession(url, displayID, crop, recorded, windowID);
            if (!prepared && journal) journal->remove(url);
            return prepared;
        };
    };
    // Counts the outcomes still to come: the primary recorder's, plus one for each companion
    // queued below. With two companions it reaches 3.
    m_preparing = 1;
    runFileWorkOffGuiThread(&m_primaryWork, this,
                            prepare(primary(), m_primaryURL, target.displayID, target.cropRect, target.windowID, config),
                            [this, generation](const Prepared &outcome) { primaryPrepared(generation, outcome); });
    for (const RecordableDisplay &display : alongside) {
        auto rec = m_makeCompanionRecorder ? m_makeCompanionRecorder() : nullptr;
        // A display without a recorder is passed over before it takes a name or is counted, as no
        // outcome will come for it.
        if (!rec) continue;
        const RecordingCompanion companion{rec, fileURL(now, taken), display};
        taken << companion.url;
        ++m_preparing;
        runFileWorkOffGuiThread(this, prepare(rec, companion.url, display.id, std::nullopt, std::nullopt, companionConfig),
                                [this, generation, companion](const Prepared &outcome) {
                                    companionPrepared(generation, companion, outcome);
                                });
    }
}

void RecorderPreparation::primaryPrepared(uint64_t generation, const Prepared &outcome)
{
    // Its countdown was given up meanwhile: the undoing is queued behind it.
    if (generation != m_generation) return;
    --m_preparing;
    // Stored before either signal, so a slot can already read it.
    m_primaryOutcome = outcome;
    if (!outcome) {
        emit primaryFailed(outcome.error());
        return;
    }
    emit prepared();
}

void RecorderPreparation::companionPrepared(uint64_t generation, const RecordingCompanion &companion,
                                            const Prepared &outcome)
{
    // undo() could not discard this companion, as it was not yet in m_companions, so a late
    // success is cancelled here. A late failure has no session to cancel.
    if (generation != m_generation) {
        if (outcome) discard(companion.recorder, companion.url);
        return;
    }
    --m_preparing;
    if (outcome) {
        m_companions.push_back(companion);
    } else {
        // The task has already taken the file out of the journal. A failed companion does not stop
        // the others: the failure is kept as text and prepared() still follows.
        QFile::remove(companion.url);
        m_companionFailures.push_back(
            QStringLiteral("%1 was not recorded: %2").arg(companion.display.label(), captureErrorMessage(outcome.error())));
        emit companionFailed(m_companionFailures.back());
    }
    emit prepared();
}

// Cancels off the GUI thread, in the given pool or the global one, and drops the journal entry
// only after the cancel. Just the primary queue's work is counted in m_primaryUndoing, which is
// lowered before undone() is emitted.
void RecorderPreparation::discard(std::shared_ptr<ScreenRecording> rec, const QString &url, QThreadPool *pool)
{
    if (!rec) return;
    const bool isPrimary = pool == &m_primaryWork;
    if (isPrimary) ++m_primaryUndoing;
    runFileWorkOffGuiThread(pool ? pool : QThreadPool::globalInstance(), this,
                            [rec, url, journal = m_journal] {
                                rec->cancel();
                                if (journal) journal->remove(url);
                            },
                            [this, isPrimary] {
                                if (isPrimary) --m_primaryUndoing;
                                emit undone();
                            });
}

void RecorderPreparation::undo()
{
    // Raised first, so a preparation that ends from now on is seen as stale.
    ++m_generation;
    // The primary recorder is undone in its queue, behind its preparation
    // and before any next one, whether that preparation has ended or not.
    discard(primary(), m_primaryURL, &m_primaryWork);
    for (const RecordingCompanion &c : std::exchange(m_companions, {})) discard(c.recorder, c.url);
    m_primaryOutcome.reset();
    m_target.reset();
    // Stale outcomes return before they lower the count, so it is set to zero here.
    m_preparing = 0;
}

void RecorderPreparation::begin(int64_t originNs)
{
    const auto rec = primary();
    if (rec) rec->begin(originNs);
    // Companions get the same origin as the primary recorder, which gives the recordings one
    // common time.
    for (const RecordingCompanion &c : m_companions) c.recorder->begin(originNs);
    // Named once the recording has opened: the moment of its first picture,
    // which comes a little after the countdown's end.
    const QString url = m_primaryURL;
    const auto announce = [url, originNs](const std::optional<int64_t> &opened) {
        qCInfo(lcRecording, "recording began at %lld ms: %s",
               static_cast<long long>(opened.value_or(originNs) / 1'000'000), qUtf8Printable(url));
    };
    // The wait for the opening runs off the GUI thread. An opening at 5,040,000,000 ns is logged
    // as 5040 ms; without one, the origin is logged instead.
    if (rec) runOffGuiThread(this, [rec] { return rec->awaitOpening(); }, announce);
    else announce(std::nullopt);
    // Only the preparation's own state is cleared; the companions and the primary file's path stay
    // until the next prepare() or undo().
    m_primaryOutcome.reset();
    m_target.reset();
}
