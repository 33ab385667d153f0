#include "app/flows/HistoryFlows.h"

#include "app/coordinator/PublishedState.h"
#include "app/flows/FileWorkQueue.h"
#include "app/flows/RecordingFlowSupport.h"
#include "capture/CaptureFolders.h"
#include "capture/FreedMemory.h"
#include "history/FileFailureCause.h"
#include "history/HistoryFileReading.h"
#include "history/MissedCaptures.h"
#include "platform/Log.h"
#include "platform/SettingsStore.h"
#include "recording/RecordingJournal.h"
#include "updates/UpdateDownloads.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace {

QString standardized(const QString &path)
{
    // An absolute path needs no look at the file system.
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QFileInfo(path).absoluteFilePath());
}

QSet<QUuid> idsOf(const QList<HistoryItem> &items)
{
    QSet<QUuid> ids;
    for (const HistoryItem &item : items) ids.insert(item.id);
    return ids;
}

}  // namespace

// What a pass works from, taken on the GUI thread when it starts.
struct HistoryFlows::Pass {
    HistoryStore store;
    // Every file the history and the open sessions still use, entries on
    // their way to the Trash included: the sweep never deletes them. The
    // paths are gathered on the worker: a long history's are many.
    QList<HistoryItem> listed;
    QStringList sessions;
    QStringList folders;
    QString libraryRoot;
    QString defaultFolder;
    std::optional<QString> temporaryFolder;
    QDateTime now;
    CaptureHousekeeping::TrashAction trash;
    bool announce = false;
};

struct HistoryFlows::PassOutcome {
    HousekeepingReport report;
    QSet<QUuid> removed;
    bool announce = false;
    std::shared_ptr<QPromise<HousekeepingReport>> promise;
};

namespace {

// The pass itself, on the file worker: nothing here touches the published state.
QSet<QString> protectedPaths(const QList<HistoryItem> &listed, const QStringList &sessions)
{
    QSet<QString> paths;
    const auto protect = [&](const QString &file) {
        paths.insert(standardized(file));
        for (const QString &c : CaptureHousekeeping::companionFileURLs(file)) paths.insert(standardized(c));
    };
    for (const HistoryItem &item : listed)
        if (item.fileURL) protect(*item.fileURL);
    for (const QString &file : sessions) protect(file);
    return paths;
}

HousekeepingReport sweep(const auto &pass, QSet<QUuid> &removed)
{
    HousekeepingReport report;
    const QSet<QString> protectedSet = protectedPaths(pass.listed, pass.sessions);
    HistoryStore next = pass.store;
    const QList<HistoryItem> expired = next.pruneExpired(pass.now);
    const auto trashed = CaptureHousekeeping::trashExpiredCaptures(expired, pass.trash);
    report.expiredEntries = expired.size() - trashed.kept.size();
    report.trashedFiles = trashed.moved;
    report.keptFiles = trashed.kept.size();
    const QSet<QUuid> kept = idsOf(trashed.kept);
    for (const HistoryItem &item : expired)
        if (!kept.contains(item.id)) removed.insert(item.id);
    next.items.append(trashed.kept);

    // The capture is gone; its marked companion files follow it to the Trash.
    const QList<HistoryItem> missing = next.removeMissingFiles();
    report.missingEntries = missing.size();
    report.trashedFiles += CaptureHousekeeping::trashOrphanedCompanions(missing, pass.trash).moved;
    removed.unite(idsOf(missing));

    const QString libraryRoot = standardized(pass.libraryRoot);
    const QString defaultFolder = standardized(pass.defaultFolder);
    QSet<QString> swept;
    for (const QString &folder : pass.folders) {
        const QString path = standardized(folder);
        if (swept.contains(path)) continue;
        swept.insert(path);
        const bool ownFolder = path == defaultFolder &&
                               (defaultFolder == libraryRoot || defaultFolder.startsWith(libraryRoot + u'/'));
        QStringList found = ownFolder ? CaptureHousekeeping::expiredCaptureFiles(path, protectedSet, pass.now, 900)
                                      : CaptureHousekeeping::expiredCompanionFiles(path, pass.now, 900);
        // A capture of ours the history doesn't list is one it missed: the
        // start-up search lists it again; it is never swept away.
        if (ownFolder)
            found.removeIf([](const QString &file) { return MissedCaptures::captureKind(QFileInfo(file).fileName()).has_value(); });
        const auto deleted = CaptureHousekeeping::deleteFiles(found);
        report.deletedFiles += deleted.count;
        report.deletedBytes += deleted.bytes;
    }

    QString temporary;
    if (pass.temporaryFolder) temporary = *pass.temporaryFolder;
    else if (auto t = CaptureHousekeeping::temporaryFolder()) temporary = *t;
    if (!temporary.isEmpty()) {
        QStringList found = CaptureHousekeeping::expiredTemporaryFiles(pass.now, temporary, 1800);
        // Update builds a newer verified one replaced, and downloads that stopped.
        found += updates::supersededDownloads(updates::downloadFolderIn(temporary), pass.now.addSecs(-1800));
        const auto deleted = CaptureHousekeeping::deleteFiles(found);
        report.deletedFiles += deleted.count;
        report.deletedBytes += deleted.bytes;
    }
    return report;
}

}  // namespace

HistoryFlows::HistoryFlows(PublishedState &state, Setup setup, QObject *parent)
    : QObject(parent), m_state(state), m_setup(std::move(setup)),
      m_writer(std::make_unique<HistoryIndexWriter>(state.historyURL())), m_files(new FileWorkQueue(this)),
      m_writeRetry(new QTimer(this))
{
    m_writeRetry->setSingleShot(true);
    // The write itself runs on the writer's thread, never here.
    connect(m_writeRetry, &QTimer::timeout, this, [this] {
        if (m_writer->hasUnwrittenStore()) m_writer->retryUnwritten();
    });
    m_writer->setStatusHandler([this](const std::optional<HistoryIndexWriter::WriteFailure> &failure) {
        QMetaObject::invokeMethod(this, [this, failure] { handleWriteStatus(failure); }, Qt::QueuedConnection);
    });
}

HistoryFlows::~HistoryFlows() = default;

void HistoryFlows::load()
{
    m_startedAt = QDateTime::currentDateTimeUtc();
    m_recoveryPending = true;
    // The newest entries are listed while the rest of a long file is read.
    auto reading = std::make_shared<HistoryFileReading>(m_writer->url());
    m_files->enqueue([reading] { return reading->newest(kNewestFirst); },
                     [this](const QList<HistoryItem> &newest) {
                         if (m_loaded || newest.isEmpty()) return;
                         m_newest = newest;
                         emit newestRead();
                     });
    m_files->enqueue([reading] { return reading->finish(); },
                     [this](HistoryFileRead read) { finishLoad(std::move(read)); });
}

void HistoryFlows::finishLoad(HistoryFileRead read)
{
    HistoryStore history = m_writer->adopt(std::move(read));
    const int migrated = HistoryStore::migrateRetentionDays(history.retentionDays, m_state.defaults());
    bool changed = migrated != history.retentionDays || m_changedBeforeLoad;
    history.retentionDays = migrated;
    // What was added while the file was read is newer than all of it; an
    // entry for the same file is replaced, as adding it would have done.
    const HistoryStore meanwhile = m_state.history();
    if (!meanwhile.items.isEmpty()) {
        QSet<QString> files;
        QSet<QUuid> ids;
        for (const HistoryItem &item : meanwhile.items) {
            ids.insert(item.id);
            if (item.fileURL) files.insert(*item.fileURL);
        }
        history.items.removeIf([&](const HistoryItem &i) {
            return ids.contains(i.id) || (i.fileURL && files.contains(*i.fileURL));
        });
        history.items = meanwhile.items + history.items;
        changed = true;
    }
    if (m_retentionSetBeforeLoad) history.retentionDays = meanwhile.retentionDays;
    m_loaded = true;
    m_newest.clear();
    m_state.setHistory(history);
    if (changed) enqueueHistory();
    emit loaded();
    recoverMissedCaptures();
    startQueuedPass();
}

void HistoryFlows::enqueueHistory()
{
    // Written with the loaded entries, never without them.
    if (!m_loaded) {
        m_changedBeforeLoad = true;
        return;
    }
    m_changedSinceReport = true;
    m_writer->enqueue(m_state.history());
}

QString HistoryFlows::writeFailureText(const HistoryIndexWriter::WriteFailure &failure)
{
    if (failure.refused)
        return QStringLiteral("Couldn’t save the history: its file can’t be read and couldn’t be moved aside, so "
                              "Vellumark leaves it untouched. Changes to the history last until you quit.");
    return QStringLiteral("Couldn’t save the history: ") + fileFailureCause(failure.error) +
           QStringLiteral(". Every capture stays listed here, and Vellumark saves the history as soon as it can.");
}

void HistoryFlows::handleWriteStatus(const std::optional<HistoryIndexWriter::WriteFailure> &failure)
{
    if (!failure) {
        m_writeRetry->stop();
        m_writeRetryMs = kFirstWriteRetryMs;
        // The problem is over: its message goes, anyone else's stays.
        if (m_reportedWriteFailure && m_state.lastCaptureError() == m_reportedWriteFailure)
            m_state.setLastCaptureError(std::nullopt);
        m_reportedWriteFailure.reset();
        return;
    }
    // Told once per change: a retry that fails again doesn't bring back a
    // message the user dismissed.
    if (m_changedSinceReport || !m_reportedWriteFailure) {
        m_reportedWriteFailure = writeFailureText(*failure);
        m_state.setLastCaptureError(m_reportedWriteFailure);
        m_changedSinceReport = false;
    }
    if (failure->refused || m_writeRetry->isActive()) return;
    m_writeRetry->start(m_writeRetryMs);
    m_writeRetryMs = std::min(m_writeRetryMs * 2, kLongestWriteRetryMs);
}

void HistoryFlows::recoverMissedCaptures()
{
    if (!m_recoveryPending) return;
    m_recoveryPending = false;
    MissedCaptures::Scan scan;
    scan.folders = {m_state.screenshotsDirectory(), m_state.recordingsDirectory(), m_state.defaultCapturesDirectory()};
    for (const auto &session : {m_state.recordingSession().outputURL, m_state.editorSessionSource(),
                                m_state.clipSessionSource()})
        if (session) scan.known.insert(MissedCaptures::standardized(*session));
    scan.startedAt = m_startedAt;
    // Captures the retention period would send to the Trash at once stay
    // where they are, untouched.
    if (const int days = m_state.history().retentionDays; days >= 1)
        scan.expiryCutoff = QDateTime::currentDateTimeUtc().addSecs(-qint64(days) * 86400);
    scan.probe = [](const QString &path) -> std::optional<MissedCaptures::VideoFacts> {
        const auto video = playableVideo(path);
        if (!video) return std::nullopt;
        return MissedCaptures::VideoFacts{video->pixelWidth, video->pixelHeight, video->durationSeconds};
    };
    const QString journalFolder = RecordingJournal::folderIn(m_state.libraryRoot());
    m_files->enqueue(
        [scan, journalFolder, items = m_state.history().items]() mutable {
            // Every listed file is known; the set of a long history is made
            // here, never on the GUI thread.
            scan.known.reserve(scan.known.size() + items.size());
            for (const HistoryItem &item : std::as_const(items))
                if (item.fileURL) scan.known.insert(MissedCaptures::standardized(*item.fileURL));
            // A recording cut off mid-way is the recording recovery's to finish and list.
            for (const RecordingJournalEntry &entry : RecordingJournal(journalFolder).entries())
                scan.known.insert(MissedCaptures::standardized(entry.path));
            return MissedCaptures::find(scan);
        },
        [this](const QList<HistoryItem> &found) { finishRecovery(found); });
}

void HistoryFlows::finishRecovery(const QList<HistoryItem> &found)
{
    // Nearly always nothing was missed: a long history's files are not gone
    // through on the GUI thread for nothing.
    if (found.isEmpty()) return;
    // Anything listed meanwhile (a recovered recording) stays as it is.
    QSet<QString> listed;
    for (const HistoryItem &item : m_state.history().items)
        if (item.fileURL) listed.insert(MissedCaptures::standardized(*item.fileURL));
    QList<HistoryItem> missed;
    for (const HistoryItem &item : found)
        if (!listed.contains(*item.fileURL)) missed << item;
    if (!missed.isEmpty()) {
        qCInfo(lcApp, "listed %lld capture(s) the history file had missed", qlonglong(missed.size()));
        HistoryStore next = m_state.history();
        MissedCaptures::merge(next, missed);
        m_state.setHistory(next);
        enqueueHistory();
    }
}

void HistoryFlows::removeEntries(const QSet<QUuid> &ids)
{
    if (ids.isEmpty()) return;
    HistoryStore next = m_state.history();
    const auto before = next.items.size();
    next.items.removeIf([&](const HistoryItem &i) { return ids.contains(i.id); });
    if (next.items.size() == before) return;
    m_state.setHistory(next);
    enqueueHistory();
}

void HistoryFlows::addHistoryItem(const HistoryItem &item)
{
    HistoryStore next = m_state.history();
    const QList<HistoryItem> expired = next.add(item);
    m_state.setHistory(next);
    // Only what retention dropped goes to the Trash; a replaced entry's file stays.
    trashPrunedHistoryFiles(expired);
    enqueueHistory();
}

void HistoryFlows::addCapture(const HistoryItem &item)
{
    HistoryStore next = m_state.history();
    next.items.prepend(item);
    const QList<HistoryItem> expired = next.pruneExpired(QDateTime::currentDateTimeUtc());
    m_state.setHistory(next);
    trashPrunedHistoryFiles(expired);
    enqueueHistory();
}

void HistoryFlows::trashPrunedHistoryFiles(const QList<HistoryItem> &items)
{
    if (items.isEmpty()) return;
    // Whatever can't be moved stays where it is and comes back with its
    // entry; nothing is deleted instead.
    m_files->enqueue([items, trash = m_setup.trash] { return CaptureHousekeeping::trashExpiredCaptures(items, trash); },
                     [this](const CaptureHousekeeping::ExpiredTrashOutcome &outcome) {
                         if (outcome.kept.isEmpty()) return;
                         HistoryStore next = m_state.history();
                         const QSet<QUuid> present = idsOf(next.items);
                         for (const HistoryItem &item : outcome.kept)
                             if (!present.contains(item.id)) next.items.append(item);  // the oldest: at the end
                         m_state.setHistory(next);
                         enqueueHistory();
                     });
}

void HistoryFlows::trashHistoryItems(const QSet<QUuid> &ids)
{
    if (ids.isEmpty()) return;
    QList<HistoryItem> items;
    // While the file is still read, the entries listed so far can be deleted too.
    for (const QList<HistoryItem> *list : {&m_state.history().items, static_cast<const QList<HistoryItem> *>(&m_newest)})
        for (const HistoryItem &item : *list)
            if (ids.contains(item.id) && !m_beingDeleted.contains(item.id)) items << item;
    const QSet<QUuid> targeted = idsOf(items);
    m_beingDeleted.unite(targeted);
    struct Deleted {
        QSet<QUuid> removed;
        int failed = 0;
    };
    m_files->enqueue(
        [items, trash = m_setup.trash] {
            Deleted deleted;
            for (const HistoryItem &item : items) {
                if (!item.fileURL) {
                    deleted.removed.insert(item.id);
                    continue;
                }
                // The capture first: when it can't go to the Trash the entry and
                // its companions stay, and the user is told.
                if (!CaptureHousekeeping::trashFiles({*item.fileURL}, trash).notMoved.isEmpty()) {
                    ++deleted.failed;
                    continue;
                }
                CaptureHousekeeping::trashFiles(CaptureHousekeeping::companionFileURLs(*item.fileURL), trash);
                deleted.removed.insert(item.id);
            }
            return deleted;
        },
        [this, targeted](const Deleted &deleted) {
            m_beingDeleted.subtract(targeted);
            removeEntries(deleted.removed);
            QStringList sentences;
            if (deleted.removed.size() >= 2)
                sentences << QStringLiteral("Moved %1 items to the Trash.").arg(deleted.removed.size());
            if (deleted.failed > 0)
                sentences << (deleted.failed == 1 ? QStringLiteral("Couldn’t move 1 item to the Trash.")
                                                  : QStringLiteral("Couldn’t move %1 items to the Trash.").arg(deleted.failed));
            if (!sentences.isEmpty()) m_state.setLastCaptureNotice(sentences.join(u' '));
        });
}

void HistoryFlows::setRetentionDays(int days)
{
    m_state.defaults().setBool(kRetentionUserChoseKey, true);
    if (!m_loaded) m_retentionSetBeforeLoad = true;
    HistoryStore next = m_state.history();
    next.retentionDays = std::clamp(days, 0, kMaximumRetentionDays);
    m_state.setHistory(next);
    enqueueHistory();
    runHousekeeping(false);
}

HistoryFlows::Pass HistoryFlows::snapshotForPass() const
{
    Pass pass;
    pass.store = m_state.history();
    // Entries on their way to the Trash are the deletion's to settle.
    pass.store.items.removeIf([this](const HistoryItem &i) { return m_beingDeleted.contains(i.id); });
    pass.listed = m_state.history().items;
    for (const auto &session : {m_state.recordingSession().outputURL, m_state.editorSessionSource(),
                                m_state.clipSessionSource()})
        if (session) pass.sessions << *session;
    pass.folders = {m_state.screenshotsDirectory(), m_state.recordingsDirectory(), m_state.defaultCapturesDirectory()};
    pass.libraryRoot = m_state.libraryRoot();
    pass.defaultFolder = m_state.defaultCapturesDirectory();
    pass.temporaryFolder = m_setup.temporaryFolder;
    pass.now = QDateTime::currentDateTimeUtc();
    pass.trash = m_setup.trash;
    return pass;
}

QFuture<HousekeepingReport> HistoryFlows::runHousekeeping(bool announce)
{
    if (m_running || !m_loaded) {
        // The queued pass starts from what the running one leaves, or from
        // the loaded history: a pass over a history not yet read would take
        // every capture for one nobody lists.
        if (!m_queued) {
            m_queued = std::make_shared<QPromise<HousekeepingReport>>();
            m_queued->start();
        }
        m_queuedAnnounce = m_queuedAnnounce || announce;
        return m_queued->future();
    }
    auto promise = std::make_shared<QPromise<HousekeepingReport>>();
    promise->start();
    startPass(promise, announce);
    return promise->future();
}

void HistoryFlows::startPass(std::shared_ptr<QPromise<HousekeepingReport>> promise, bool announce)
{
    m_running = true;
    m_lastRun = QDateTime::currentDateTimeUtc();
    Pass pass = snapshotForPass();
    m_files->enqueue(
        [pass = std::move(pass), promise, announce] {
            PassOutcome outcome;
            outcome.report = sweep(pass, outcome.removed);
            outcome.announce = announce;
            outcome.promise = promise;
            return outcome;
        },
        [this](const PassOutcome &outcome) { finishPass(outcome); });
}

void HistoryFlows::finishPass(const PassOutcome &outcome)
{
    removeEntries(outcome.removed);
    if (outcome.announce) {
        m_state.setLastCaptureNotice(outcome.report.summary());
        if (m_setup.trimMemory) m_setup.trimMemory();
    }
    m_running = false;
    // Housekeeping runs when the program is left alone (at start, every 15
    // minutes, when it stops being active): what the work since has touched
    // of the freed memory goes back with what the pass itself freed.
    freedmemory::releaseSoon();
    outcome.promise->addResult(outcome.report);
    outcome.promise->finish();
    startQueuedPass();
}

void HistoryFlows::startQueuedPass()
{
    if (m_running || !m_loaded || !m_queued) return;
    auto next = std::move(m_queued);
    m_queued.reset();
    const bool announce = std::exchange(m_queuedAnnounce, false);
    startPass(next, announce);
}

bool HistoryFlows::hasFileWorkUnderWay() const { return !m_files->isIdle() || m_recoveryPending; }

void HistoryFlows::finishBeforeQuit()
{
    // A search not begun yet waits for the next start; the files stay.
    m_recoveryPending = false;
    m_files->drain();
    runHousekeeping(false);
    m_files->drain();
    // The last chance for a history a full disk refused.
    m_writer->retryUnwritten();
    m_writer->flush();
}
