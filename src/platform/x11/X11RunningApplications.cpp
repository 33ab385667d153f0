#include "platform/x11/X11RunningApplications.h"

#include "platform/DesktopApplications.h"
#include "platform/x11/X11Clients.h"
#include "platform/x11/XConnection.h"

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>

namespace {

std::vector<RunningApplication> group(const std::vector<X11Client> &clients)
{
    std::vector<RunningApplication> out;
    for (const auto &c : clients) {
        if (c.pid < 1) continue;
        auto it = std::find_if(out.begin(), out.end(), [&](const RunningApplication &a) { return a.pid == c.pid; });
        if (it == out.end()) {
            RunningApplication app;
            app.pid = c.pid;
            out.push_back(app);
            it = out.end() - 1;
        }
        if (!it->bundleID && !c.wmClass.isEmpty()) {
            it->bundleID = c.wmClass;
            // The name of the application's desktop entry, as menus show it.
            it->localizedName = desktopapps::nameForWindowClass(c.wmClass).value_or(c.wmClass);
        }
        if (c.managedType && !c.skipTaskbar) it->regular = true;
    }
    return out;
}

}  // namespace

X11RunningApplications::X11RunningApplications(QObject *parent) : QObject(parent)
{
    m_events = std::make_unique<XConnection>();
    m_fallback = new QTimer(this);
    m_fallback->setInterval(500);
    connect(m_fallback, &QTimer::timeout, this, &X11RunningApplications::checkWithoutPidfd);
    m_fallback->start();
    if (!m_events->ok()) return;
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(*m_events, m_events->root(), XCB_CW_EVENT_MASK, &mask);
    m_events->preload({"_NET_ACTIVE_WINDOW", "_NET_CLIENT_LIST", "_NET_WM_PID", "_NET_WM_WINDOW_TYPE",
                       "_NET_WM_STATE"});
    xcb_flush(*m_events);
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(*m_events), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11RunningApplications::readEvents);
    m_lastActive = X11Clients::activeWindow(*m_events);
    m_lastActivePid = m_lastActive ? X11Clients::pidOf(*m_events, m_lastActive) : 0;
    watchClients();
}

X11RunningApplications::~X11RunningApplications()
{
    for (auto &[pid, notifier] : m_processes) {
        notifier->setEnabled(false);
        ::close(static_cast<int>(notifier->socket()));
    }
}

bool X11RunningApplications::processAlive(int64_t pid)
{
    if (pid < 1) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

std::optional<RunningApplication> X11RunningApplications::frontmost()
{
    auto &c = XConnection::forThisThread();
    const uint32_t active = X11Clients::activeWindow(c);
    if (active == 0) return std::nullopt;
    const int64_t pid = X11Clients::pidOf(c, active);
    if (pid < 1) return std::nullopt;
    return application(pid);
}

std::vector<RunningApplication> X11RunningApplications::all()
{
    auto apps = group(X11Clients::list(XConnection::forThisThread()));
    std::erase_if(apps, [](const RunningApplication &a) { return !processAlive(a.pid); });
    return apps;
}

std::optional<RunningApplication> X11RunningApplications::application(int64_t pid)
{
    if (!processAlive(pid)) return std::nullopt;
    for (const auto &app : group(X11Clients::list(XConnection::forThisThread())))
        if (app.pid == pid) return app;
    // A live process without windows: known, but with nothing to name it by.
    RunningApplication app;
    app.pid = pid;
    return app;
}

bool X11RunningApplications::isOwn(const RunningApplication &app) { return app.pid == ::getpid(); }

void X11RunningApplications::setHandlers(ActivationHandler activated, TerminationHandler terminated)
{
    m_activated = std::move(activated);
    m_terminated = std::move(terminated);
}

void X11RunningApplications::readEvents()
{
    auto &c = *m_events;
    // Round trips below may queue further events, and the socket will not
    // signal again for data already read: loop until nothing is left.
    for (;;) {
        bool any = false, activeChanged = false, clientsChanged = false;
        while (xcb_generic_event_t *e = xcb_poll_for_event(c)) {
            any = true;
            if ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                auto *p = reinterpret_cast<xcb_property_notify_event_t *>(e);
                if (p->atom == c.atom("_NET_ACTIVE_WINDOW")) activeChanged = true;
                if (p->atom == c.atom("_NET_CLIENT_LIST")) clientsChanged = true;
            }
            std::free(e);
        }
        if (!any) break;
        if (clientsChanged) watchClients();
        if (!activeChanged) continue;
        // Window ids are reused once their client disconnects, so the
        // owner counts as well as the id.
        const uint32_t active = X11Clients::activeWindow(c);
        const int64_t pid = active ? X11Clients::pidOf(c, active) : 0;
        if (active == 0 || (active == m_lastActive && pid == m_lastActivePid)) continue;
        m_lastActive = active;
        m_lastActivePid = pid;
        if (pid >= 1 && m_activated) {
            if (auto app = application(pid)) m_activated(*app);
        }
    }
}

void X11RunningApplications::watchClients()
{
    for (const auto &client : X11Clients::list(*m_events))
        if (client.pid >= 1 && client.pid != ::getpid()) watchProcess(client.pid);
}

void X11RunningApplications::watchProcess(int64_t pid)
{
    if (m_processes.count(pid) || m_unwatchable.count(pid)) return;
    // Through syscall(): the C library's declaration lacks C linkage here.
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
    if (fd < 0) {
        if (errno == ESRCH) {
            QTimer::singleShot(0, this, [this, pid] { processExited(pid); });
            return;
        }
        m_unwatchable.insert(pid);
        return;
    }
    auto notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(notifier.get(), &QSocketNotifier::activated, this, [this, pid] { processExited(pid); });
    m_processes.emplace(pid, std::move(notifier));
}

void X11RunningApplications::processExited(int64_t pid)
{
    if (auto it = m_processes.find(pid); it != m_processes.end()) {
        // This may run inside the notifier's own signal: disable it, close
        // the pidfd, and delete the notifier later.
        QSocketNotifier *notifier = it->second.release();
        m_processes.erase(it);
        notifier->setEnabled(false);
        ::close(static_cast<int>(notifier->socket()));
        notifier->deleteLater();
    }
    m_unwatchable.erase(pid);
    if (m_terminated) m_terminated(pid);
}

void X11RunningApplications::checkWithoutPidfd()
{
    // Also sweeps the pidfd-watched processes: a notification lost in the
    // event dispatcher must not leave a dead process behind.
    std::vector<int64_t> gone;
    for (int64_t pid : m_unwatchable)
        if (!processAlive(pid)) gone.push_back(pid);
    for (const auto &[pid, notifier] : m_processes)
        if (!processAlive(pid)) gone.push_back(pid);
    for (int64_t pid : gone) processExited(pid);
    // Events the socket notifier did not announce are read here as well.
    if (m_events && m_events->ok()) readEvents();
}
