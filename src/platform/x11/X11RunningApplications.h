#pragma once
#include "platform/RunningApplications.h"

#include <QObject>
#include <map>
#include <memory>
#include <set>

class QSocketNotifier;
class QTimer;
class XConnection;

// Applications are the processes that own client windows. Activation comes
// from _NET_ACTIVE_WINDOW changes on the root; an exit is seen through a
// pidfd of every process that had windows. A half-second sweep re-checks
// those processes and the event connection, so nothing is lost when a
// notification is missed or pidfds are not available. Everything is
// delivered from the creating thread's event loop, never another thread.
class X11RunningApplications : public QObject, public RunningApplications {
    Q_OBJECT
public:
    explicit X11RunningApplications(QObject *parent = nullptr);
    ~X11RunningApplications() override;

    std::optional<RunningApplication> frontmost() override;
    std::vector<RunningApplication> all() override;
    std::optional<RunningApplication> application(int64_t pid) override;
    bool isOwn(const RunningApplication &app) override;
    void setHandlers(ActivationHandler activated, TerminationHandler terminated) override;

    static bool processAlive(int64_t pid);

private:
    void readEvents();
    void watchClients();
    void watchProcess(int64_t pid);
    void processExited(int64_t pid);
    void checkWithoutPidfd();  // the half-second sweep

    std::unique_ptr<XConnection> m_events;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_fallback = nullptr;
    std::map<int64_t, std::unique_ptr<QSocketNotifier>> m_processes;  // pidfd watchers
    std::set<int64_t> m_unwatchable;                                   // checked by m_fallback
    ActivationHandler m_activated;
    TerminationHandler m_terminated;
    uint32_t m_lastActive = 0;
    int64_t m_lastActivePid = 0;
};
