#pragma once
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

// Measures how promptly the GUI thread answers: a thread of its own posts an
// event to the application every few milliseconds, and the largest delay
// between posting one and the GUI thread handling it is kept. The caller
// keeps the event loop running (pumpUntil) while the work it watches goes on.
// Benchmarks use it too, to measure the same stall.
class GuiStallProbe {
public:
    explicit GuiStallProbe(int periodMs = 5) : m_state(std::make_shared<State>())
    {
        auto state = m_state;
        m_poster = std::thread([state, periodMs] {
            while (!state->stopping) {
                const auto posted = std::chrono::steady_clock::now();
                ++state->posted;
                QMetaObject::invokeMethod(qApp, [state, posted] {
                    const auto delay = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now() - posted).count();
                    if (delay > state->largestUs) state->largestUs = delay;
                    ++state->handled;
                }, Qt::QueuedConnection);
                std::this_thread::sleep_for(std::chrono::milliseconds(periodMs));
            }
        });
    }
    ~GuiStallProbe() { stop(); }
    GuiStallProbe(const GuiStallProbe &) = delete;
    GuiStallProbe &operator=(const GuiStallProbe &) = delete;

    // Stops posting and answers every event still queued, so a stall at the
    // very end counts too; one still unanswered after `ms` stays counted in
    // posted() but not in answered(). Call on the GUI thread.
    void stop(int ms = 30000)
    {
        if (!m_poster.joinable()) return;
        m_state->stopping = true;
        m_poster.join();
        QDeadlineTimer deadline(ms);
        while (m_state->handled < m_state->posted && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Runs the event loop as the application does, asleep until something
    // arrives (a tick checks the deadline), until `done` holds. A loop that
    // spins instead takes the processor from the work being watched and
    // measures its own stalls.
    static bool runUntil(const std::function<bool()> &done, int ms = 30000)
    {
        QDeadlineTimer deadline(ms);
        QTimer tick;
        tick.start(10);
        while (!done()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (deadline.hasExpired()) return done();
        }
        return true;
    }

    // The largest delay seen so far, in milliseconds.
    double largestDelayMs() const { return double(m_state->largestUs) / 1000.0; }
    long long answered() const { return m_state->handled; }
    long long posted() const { return m_state->posted; }

private:
    struct State {
        std::atomic<bool> stopping{false};
        std::atomic<long long> posted{0};
        std::atomic<long long> handled{0};
        std::atomic<long long> largestUs{0};
    };
    std::shared_ptr<State> m_state;
    std::thread m_poster;
};
