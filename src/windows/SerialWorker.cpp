/*
 * Runs posted jobs one by one on its own thread: post() queues under the mutex and wakes run(),
 * which sleeps while the queue is empty.
 */
#include "windows/SerialWorker.h"

#include <pthread.h>

SerialWorker::SerialWorker() : m_thread([this] { run(); }) {}

SerialWorker::~SerialWorker()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_jobs.clear();
    }
    m_wake.notify_all();
    m_thread.join();
}

void SerialWorker::post(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping) return;
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void SerialWorker::run()
{
    // Linux allows 15 characters here, which this name uses up; a longer one would not be set.
    pthread_setname_np(pthread_self(), "vm-window-moves");
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_stopping) return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // Called with the mutex released, so post() stays usable meanwhile, even from inside the
        // job.
        job();
    }
}
