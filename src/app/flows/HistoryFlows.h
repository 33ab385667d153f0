#pragma once
#include "history/CaptureHousekeeping.h"
#include "history/HistoryIndexWriter.h"
#include "history/HistoryStore.h"
#include "history/HousekeepingReport.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QSet>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class FileWorkQueue;
class PublishedState;
class QTimer;

// The history's actions and its clean-up: entries added, deleted to the
// Trash and pruned by retention, and the housekeeping pass. Every move to the
// Trash and every pass over the folders runs on the history's file worker;
// the entries change on the GUI thread when the files have.
//
// Nothing leaves the history because its file can't be written: a write that
// fails (a full disk) is reported where the user is, with its cause, and
// tried again with the next change and on a timer until it succeeds. At
// start, captures of ours that an earlier run could not enter into the file
// are listed again; no clean-up pass ever sweeps them away.
class HistoryFlows : public QObject {
    Q_OBJECT
public:
    struct Setup {
        CaptureHousekeeping::TrashAction trash;
        std::optional<QString> temporaryFolder;  // default: the private temporary folder
        // Called after an announced pass: caches the user won't miss go.
        std::function<void()> trimMemory;
    };
    HistoryFlows(PublishedState &state, Setup setup, QObject *parent = nullptr);
    ~HistoryFlows() override;

    HistoryIndexWriter &writer() { return *m_writer; }
    // Reads the history file on the file worker, so that a long history
    // never holds up the window; when it is read, it is applied with the
    // one-time retention migration, then the capture folders are searched
    // for captures the file missed. Until then nothing is written and no
    // clean-up pass starts: captures made meanwhile join the loaded entries.
    void load();
    bool isLoaded() const { return m_loaded; }
    // Until the file is read: its newest entries, read first so that they
    // are listed at once. Empty once it is read.
    const QList<HistoryItem> &newestWhileLoading() const { return m_newest; }
    // More than a tall screen's worth of rows.
    static constexpr qsizetype kNewestFirst = 100;

    // What the user reads when the history can't be written.
    static QString writeFailureText(const HistoryIndexWriter::WriteFailure &failure);
    // The first retry of a failed write, and the longest wait between two.
    static constexpr int kFirstWriteRetryMs = 2000;
    static constexpr int kLongestWriteRetryMs = 60000;

    void addHistoryItem(const HistoryItem &item);
    // A new capture at the top of the list, with retention applied.
    void addCapture(const HistoryItem &item);
    void trashPrunedHistoryFiles(const QList<HistoryItem> &items);
    void trashHistoryItems(const QSet<QUuid> &ids);
    void setRetentionDays(int days);

    // Starts a pass, or joins the one queued behind a running pass: two never
    // run at once. The future ends once the pass's changes are in the history.
    QFuture<HousekeepingReport> runHousekeeping(bool announce);
    bool isHousekeeping() const { return m_running; }
    // Moves to the Trash or a pass not yet in the history.
    bool hasFileWorkUnderWay() const;

signals:
    // The history file's newest entries are read (newestWhileLoading).
    void newestRead();
    // The history file has been read and its entries are in the state.
    void loaded();

public:
    const std::optional<QDateTime> &lastHousekeepingRun() const { return m_lastRun; }

    // Quitting: finishes every file move under way, runs a last silent pass
    // and writes the history, all before returning.
    void finishBeforeQuit();

private:
    struct Pass;
    struct PassOutcome;
    void enqueueHistory();
    void finishLoad(HistoryFileRead read);
    void handleWriteStatus(const std::optional<HistoryIndexWriter::WriteFailure> &failure);
    void recoverMissedCaptures();
    void finishRecovery(const QList<HistoryItem> &found);
    void startQueuedPass();
    void startPass(std::shared_ptr<QPromise<HousekeepingReport>> promise, bool announce);
    void finishPass(const PassOutcome &outcome);
    Pass snapshotForPass() const;
    void removeEntries(const QSet<QUuid> &ids);

    PublishedState &m_state;
    Setup m_setup;
    std::unique_ptr<HistoryIndexWriter> m_writer;
    FileWorkQueue *m_files = nullptr;
    std::optional<QDateTime> m_lastRun;
    bool m_running = false;
    bool m_queuedAnnounce = false;
    std::shared_ptr<QPromise<HousekeepingReport>> m_queued;
    // Entries whose files are on their way to the Trash: a pass leaves them be.
    QSet<QUuid> m_beingDeleted;

    QTimer *m_writeRetry = nullptr;
    int m_writeRetryMs = kFirstWriteRetryMs;
    // The history changed since the user was last told it can't be written.
    bool m_changedSinceReport = true;
    std::optional<QString> m_reportedWriteFailure;

    // Until the file is read, the state holds only what changed since start.
    bool m_loaded = false;
    QList<HistoryItem> m_newest;
    bool m_changedBeforeLoad = false;
    bool m_retentionSetBeforeLoad = false;
    // The search for missed captures is still to be queued.
    bool m_recoveryPending = false;
    QDateTime m_startedAt;
};
