#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// One worker thread that runs jobs in the order they were posted, never two
// at once: the serial queue window moves go through, so the GUI thread never
// waits for a window manager's confirmation. The thread keeps its own X
// connections for as long as it lives.
class SerialWorker {
public:
    SerialWorker();
    // Drops the jobs that have not started and waits for the running one
    // (whose owner tells it to stop early).
    ~SerialWorker();
    SerialWorker(const SerialWorker &) = delete;
    SerialWorker &operator=(const SerialWorker &) = delete;

    void post(std::function<void()> job);

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::thread m_thread;
};
