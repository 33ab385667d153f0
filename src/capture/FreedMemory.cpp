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

// The one timer that gathers the calls, on the GUI thread; it goes with
// the application object.
QTimer &releaseTimer()
{
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setInterval(kReleaseDelay);
        QObject::connect(timer, &QTimer::timeout, timer, &releaseNow);
    }
    return *timer;
}

}  // namespace

void releaseSoon()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(app, [] { releaseTimer().start(); }, Qt::AutoConnection);
}

int releaseCount() { return g_releases.load(); }

}  // namespace freedmemory
