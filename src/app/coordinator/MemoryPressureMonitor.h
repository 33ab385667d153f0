#pragma once
#include <QObject>
#include <memory>

class QSocketNotifier;

// The kernel's memory-pressure stall notification (PSI trigger on
// /proc/pressure/memory): pressure() when tasks stall on memory for a
// noticeable share of a window. Where the kernel offers no trigger the
// monitor is inactive and never signals.
class MemoryPressureMonitor : public QObject {
    Q_OBJECT
public:
    explicit MemoryPressureMonitor(QObject *parent = nullptr);
    ~MemoryPressureMonitor() override;
    bool isActive() const { return m_fd >= 0; }

signals:
    void pressure();

private:
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
};
