#include "app/coordinator/MemoryPressureMonitor.h"

#include <QSocketNotifier>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
// 150 ms of partial stall within a 2 s window: the level at which the
// system starts reclaiming in earnest. Unprivileged triggers need a window
// that is a multiple of 2 s.
constexpr char kTrigger[] = "some 150000 2000000";
}  // namespace

MemoryPressureMonitor::MemoryPressureMonitor(QObject *parent) : QObject(parent)
{
    const int fd = ::open("/proc/pressure/memory", O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    if (::write(fd, kTrigger, std::strlen(kTrigger) + 1) < 0) {
        ::close(fd);
        return;
    }
    m_fd = fd;
    // The kernel reports a crossed threshold as POLLPRI.
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Exception, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &MemoryPressureMonitor::pressure);
}

MemoryPressureMonitor::~MemoryPressureMonitor()
{
    if (m_notifier) m_notifier->setEnabled(false);
    if (m_fd >= 0) ::close(m_fd);
}
