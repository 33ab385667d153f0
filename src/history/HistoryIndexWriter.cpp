/*
 * Saves history stores on one thread of its own, which runs queued jobs in order. m_pending holds
 * just the newest store waiting, so a burst of changes costs one write, and m_unwritten keeps the
 * last one that failed for retryUnwritten. m_queueLock guards the jobs and the stop flag, m_lock
 * the two stores; neither is held while a file is written or a handler runs.
 */
#include "history/HistoryIndexWriter.h"

#include "shared/FileOps.h"
#include "platform/Log.h"

#include <QFileInfo>
#include <future>
#include <pthread.h>

HistoryIndexWriter::HistoryIndexWriter(QString url) : m_url(std::move(url))
{
    m_thread = std::thread([this] { run(); });
    // The thread name is limited to 15 characters.
    pthread_setname_np(m_thread.native_handle(), "history-writer");
}

HistoryIndexWriter::~HistoryIndexWriter()
{
    {
        std::lock_guard guard(m_queueLock);
        m_stopping = true;
    }
    // run returns only once the queue is empty, so the join also waits for a store still pending.
    m_queueChanged.notify_one();
    m_thread.join();
}

HistoryStore HistoryIndexWriter::loadHistory() { return adopt(readHistoryFile(m_url)); }

HistoryStore HistoryIndexWriter::adopt(HistoryFileRead read)
{
    // The unreadable file is still at its path, and a write would replace it. From here on
    // writePending refuses.
    if (read.outcome == HistoryFileRead::Outcome::keptInPlace) m_writesRefused = true;
    return std::move(read.store);
}

// Called on the writer thread and guarded by no lock, so it has to be set before the first store
// is queued.
void HistoryIndexWriter::setWriteObserver(WriteObserver observer) { m_observer = std::move(observer); }

void HistoryIndexWriter::setStatusHandler(StatusHandler handler) { m_statusHandler = std::move(handler); }

// With A, B and C enqueued before the job runs, only C is written.
void HistoryIndexWriter::enqueue(HistoryStore store)
{
    bool wasPending = false;
    {
        std::lock_guard guard(m_lock);
        wasPending = m_pending.has_value();
        m_pending = std::move(store);
    }
    // A job is already queued for the slot; it will write the newest value.
    if (!wasPending) submit([this] { writePending(); });
}

void HistoryIndexWriter::retryUnwritten()
{
    {
        std::lock_guard guard(m_lock);
        // A newer store on its way replaces the unwritten one anyway.
        if (m_pending || !m_unwritten) return;
        // A copy: m_unwritten stays until a write succeeds.
        m_pending = m_unwritten;
    }
    submit([this] { writePending(); });
}

void HistoryIndexWriter::flush()
{
    // On the writer thread, waiting for a queued job would never end, as this thread is the one to
    // run it.
    if (std::this_thread::get_id() == m_thread.get_id()) {
        writePending();
        return;
    }
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    submit([this, &done] {
        writePending();
        done.set_value();
    });
    finished.wait();
}

void HistoryIndexWriter::submit(std::function<void()> job)
{
    {
        std::lock_guard guard(m_queueLock);
        m_jobs.push_back(std::move(job));
    }
    m_queueChanged.notify_one();
}

void HistoryIndexWriter::run()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock guard(m_queueLock);
            m_queueChanged.wait(guard, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty()) return;  // stopping, and everything queued has run
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job();
    }
}

void HistoryIndexWriter::writePending()
{
    std::optional<HistoryStore> store;
    {
        std::lock_guard guard(m_lock);
        // Emptying the slot lets an enqueue during the write queue a new job. An empty slot means
        // that a flush or an earlier job got there first.
        store.swap(m_pending);
    }
    if (!store) return;

    QString failure;
    std::optional<WriteFailure> cause;
    // Each step runs only if those before it succeeded, and the first failure supplies the cause.
    if (m_writesRefused) {
        failure = QStringLiteral("the unreadable history file at %1 could not be moved aside").arg(m_url);
        cause = WriteFailure{FileError::failed, true};
    } else if (const auto folder = fileops::ensureDirectory(QFileInfo(m_url).absolutePath()); !folder) {
        failure = fileErrorText(folder.error());
        cause = WriteFailure{folder.error(), false};
    } else if (const auto bytes = HistoryStore::encode(*store); !bytes) {
        failure = QStringLiteral("The history could not be encoded.");
        cause = WriteFailure{FileError::failed, false};
    } else if (const auto written = fileops::writeAtomically(m_url, *bytes); !written) {
        failure = fileErrorText(written.error());
        cause = WriteFailure{written.error(), false};
    }
    {
        std::lock_guard guard(m_lock);
        // A refused write never succeeds: nothing is kept for a retry.
        if (!cause) m_unwritten.reset();
        else if (!cause->refused) m_unwritten = *store;
        m_hasUnwritten = m_unwritten.has_value();
    }
    if (!cause) {
        if (m_failing) qCInfo(lcApp, "history index written again");
    } else if (!m_failing) {
        qCCritical(lcApp, "history index write failed: %s", qPrintable(failure));
    } else {
        // Retries while the disk stays full: once in the log is enough.
        qCDebug(lcApp, "history index write failed again: %s", qPrintable(failure));
    }
    // Updated after the log lines, which compare this result with the previous one.
    m_failing = cause.has_value();
    if (m_observer) m_observer(*store, !cause);
    if (m_statusHandler) m_statusHandler(cause);
}
