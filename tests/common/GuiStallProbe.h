#pragma once

#include "common/StateWait.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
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
                std::this_thread::sleep_for(std::chrono::milliseconds(periodMs));  // the probe's period
            }
        });
    }
    ~GuiStallProbe() { stop(); }
    GuiStallProbe(const GuiStallProbe &) = delete;
    GuiStallProbe &operator=(const GuiStallProbe &) = delete;

    // Stops posting and answers every event still queued, so a stall at the
    // very end counts too. Call on the GUI thread.
    void stop(int ms = statewait::untilItHolds())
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
    static bool runUntil(const std::function<bool()> &done, int ms = statewait::untilItHolds())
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

    // Runs the event loop until everything posted to this thread before the
    // call has run (posted events are handled in order): what a step leaves
    // for "a later turn". Each further turn also runs what the one before
    // it posted.
    static void runPostedEvents(int turns = 1)
    {
        for (int i = 0; i < turns; ++i) {
            bool reached = false;
            QMetaObject::invokeMethod(qApp, [&reached] { reached = true; }, Qt::QueuedConnection);
            runUntil([&reached] { return reached; });
        }
    }

    // Runs the event loop for a while, for a test that checks that nothing
    // happens within that time (a negative wait); never to wait for a state.
    static void runFor(int ms)
    {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }

    // Called by a test double on the worker where it stands for slow work (a
    // slow disk, a slow window manager): whether the GUI thread runs an
    // event posted now while that work is still under way. False on the GUI
    // thread itself. A GUI thread that waits for the work never answers:
    // the wait then lasts until the entry's timeout, which is the failure.
    static bool guiThreadAnswers(int timeoutMs = statewait::untilItHolds())
    {
        if (QThread::currentThread() == qApp->thread()) return false;
        auto answer = std::make_shared<std::promise<void>>();
        std::future<void> answered = answer->get_future();
        QMetaObject::invokeMethod(qApp, [answer] { answer->set_value(); }, Qt::QueuedConnection);
        return answered.wait_for(std::chrono::milliseconds(timeoutMs)) == std::future_status::ready;
    }

    // The largest delay seen so far, in milliseconds.
    double largestDelayMs() const { return double(m_state->largestUs) / 1000.0; }
    long long answered() const { return m_state->handled; }
    long long posted() const { return m_state->posted; }
    // Prints the largest delay for the run's log: how long the GUI thread
    // stalls is measured by the benchmarks, where a bound belongs.
    void print(const char *what) const
    {
        std::fprintf(stderr, "%s: largest GUI thread delay %.1f ms over %lld events\n", what, largestDelayMs(),
                     answered());
    }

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
