#pragma once
#include "history/HistoryStore.h"
#include "shared/FileOps.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// Writes the history file on its own worker thread. Hand-offs are coalesced:
// however many stores arrive while a write is waiting, only the newest is
// written, once. Every write replaces the file atomically, so a reader sees
// the old or the new history, never half of one. A store that could not be
// written (a full disk) is kept until a later write succeeds: the next
// hand-off or a retry (quitting retries before its flush).
class HistoryIndexWriter {
public:
    // Called on the writer thread after each write attempt; for diagnostics
    // and tests.
    using WriteObserver = std::function<void(const HistoryStore &store, bool written)>;

    // Why a write failed.
    struct WriteFailure {
        FileError error = FileError::failed;
        // An unreadable history file that could not be set aside is in the
        // way: it is never overwritten, so no retry can succeed.
        bool refused = false;
    };
    // Called on the writer thread after each write attempt: none when the
    // store reached the disk.
    using StatusHandler = std::function<void(const std::optional<WriteFailure> &failure)>;

    explicit HistoryIndexWriter(QString url);
    // Writes whatever is still queued, then stops the thread.
    ~HistoryIndexWriter();
    HistoryIndexWriter(const HistoryIndexWriter &) = delete;
    HistoryIndexWriter &operator=(const HistoryIndexWriter &) = delete;

    const QString &url() const { return m_url; }

    // Reads the history file once at start-up (see readHistoryFile). When an
    // unreadable file could not be moved aside, every later write is refused
    // and logged, so it is never overwritten.
    HistoryStore loadHistory();
    // The store of a file read elsewhere (on a worker); refuses every later
    // write the same way when the read kept an unreadable file in place.
    HistoryStore adopt(HistoryFileRead read);

    // From any thread; returns at once.
    void enqueue(HistoryStore store);
    // Writes a waiting store before returning, after any write in progress.
    void flush();

    void setWriteObserver(WriteObserver observer);
    // Set before the first hand-off.
    void setStatusHandler(StatusHandler handler);

    // Whether the newest store handed over has not reached the disk because
    // its write failed. From any thread.
    bool hasUnwrittenStore() const { return m_hasUnwritten; }
    // Writes the unwritten store again, unless a newer one is on its way.
    // From any thread; returns at once.
    void retryUnwritten();

private:
    void submit(std::function<void()> job);
    void run();
    void writePending();

    const QString m_url;

    std::mutex m_lock;  // guards m_pending and m_unwritten
    std::optional<HistoryStore> m_pending;
    // The last store whose write failed, until a write succeeds.
    std::optional<HistoryStore> m_unwritten;
    std::atomic<bool> m_hasUnwritten = false;
    bool m_failing = false;  // writer thread only: the last attempt failed

    std::mutex m_queueLock;
    std::condition_variable m_queueChanged;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;

    std::atomic<bool> m_writesRefused = false;
    WriteObserver m_observer;  // set before the first hand-off
    StatusHandler m_statusHandler;
    std::thread m_thread;
};
