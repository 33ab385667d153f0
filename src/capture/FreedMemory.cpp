#include "capture/FreedMemory.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <malloc.h>

namespace freedmemory {

namespace {

std::atomic<int> g_releases{0};

void releaseNow()
{
    // Trimming walks every arena and gives back each whole free page, not
    // only the tops; it takes a few milliseconds after large work, so never
    // on the GUI thread.
    QThreadPool::globalInstance()->start([] {
        malloc_trim(0);
        g_releases.fetch_add(1);
    });
}

// The timers that gather the calls, on the GUI thread; they go with the
// application object.
QTimer &timer(QPointer<QTimer> &slot, std::chrono::milliseconds delay)
{
    if (!slot) {
        slot = new QTimer(QCoreApplication::instance());
        slot->setSingleShot(true);
        slot->setInterval(delay);
        QObject::connect(slot, &QTimer::timeout, slot, &releaseNow);
    }
    return *slot;
}

}  // namespace

void releaseSoon()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(app, [] {
        static QPointer<QTimer> soon, settled;
        timer(soon, kReleaseDelay).start();
        timer(settled, kSettledDelay).start();
    }, Qt::AutoConnection);
}

int releaseCount() { return g_releases.load(); }

}  // namespace freedmemory
