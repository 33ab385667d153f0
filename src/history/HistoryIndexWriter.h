#pragma once
#include "history/HistoryStore.h"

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
// the old or the new history, never half of one.
class HistoryIndexWriter {
public:
    // Called on the writer thread after each write attempt; for diagnostics
    // and tests.
    using WriteObserver = std::function<void(const HistoryStore &store, bool written)>;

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

    // From any thread; returns at once.
    void enqueue(HistoryStore store);
    // Writes a waiting store before returning, after any write in progress.
    void flush();

    void setWriteObserver(WriteObserver observer);

private:
    void submit(std::function<void()> job);
    void run();
    void writePending();

    const QString m_url;

    std::mutex m_lock;  // guards m_pending only
    std::optional<HistoryStore> m_pending;

    std::mutex m_queueLock;
    std::condition_variable m_queueChanged;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;

    std::atomic<bool> m_writesRefused = false;
    WriteObserver m_observer;  // set before the first hand-off
    std::thread m_thread;
};
