#pragma once
#include "platform/WindowWatch.h"

#include <QHash>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// Follows the EWMH client list on a connection and thread of its own: the
// root's list, active window and desktop, and each client's properties and
// structure, re-read (every window's requests sent before the first answer
// is read) only for the windows a notice named. Pixel changes come from a
// DAMAGE object on each client's top-level frame: the server keeps no copy
// of any window for it, so a change only where the window is covered (and
// so drawn nowhere) goes unseen.
class X11WindowWatch : public WindowWatch {
public:
    X11WindowWatch() = default;
    ~X11WindowWatch() override;
    X11WindowWatch(const X11WindowWatch &) = delete;
    X11WindowWatch &operator=(const X11WindowWatch &) = delete;

    void start(Options options) override;
    void stop() override;
    bool isRunning() const override;
    std::optional<Snapshot> snapshot() const override;
    std::optional<Snapshot> currentSnapshot() override;
    void tellEveryChange(bool every) override;
    void forgetContentChanges() override;
    QImage icon(uint32_t window) const override;

    // What the follower hands over after each batch of notices.
    void publish(Snapshot snapshot, QHash<uint32_t, QImage> icons, bool replaceIcons);
    // The thread's side of currentSnapshot(): the ticket asked for up to
    // now, and the one that is in.
    uint64_t syncAsked() const { return m_syncAsked; }
    uint64_t forgetAsked() const { return m_forgetAsked; }
    bool everyChangeAsked() const { return m_everyChange; }
    void synced(uint64_t ticket);
    void forgot(uint64_t ticket);

private:
    void run(Options options);

    mutable std::mutex m_mutex;
    std::optional<Snapshot> m_snapshot;
    QHash<uint32_t, QImage> m_icons;
    std::thread m_thread;
    int m_wake = -1;  // an eventfd that ends the thread's wait: to stop, or to catch up
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopping{false};
    std::atomic<uint64_t> m_syncAsked{0};
    std::atomic<uint64_t> m_forgetAsked{0};
    std::atomic<bool> m_everyChange{false};
    uint64_t m_forgetDone = 0;  // under m_mutex
    uint64_t m_syncDone = 0;  // under m_mutex
    std::condition_variable m_synced;
};
