#pragma once
#include "history/CaptureHousekeeping.h"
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
class HistoryIndexWriter;
class PublishedState;

// The history's actions and its clean-up: entries added, deleted to the
// Trash and pruned by retention, and the housekeeping pass. Every move to the
// Trash and every pass over the folders runs on the history's file worker;
// the entries change on the GUI thread when the files have.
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
    // Reads the history file and applies the one-time retention migration.
    void load();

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
    const std::optional<QDateTime> &lastHousekeepingRun() const { return m_lastRun; }

    // Quitting: finishes every file move under way, runs a last silent pass
    // and writes the history, all before returning.
    void finishBeforeQuit();

private:
    struct Pass;
    struct PassOutcome;
    void enqueueHistory();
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
};
