/*
 * Keeps one process-wide, mutex-guarded list of futures for file work; tracking adds to it, and
 * the wait at quit empties it round by round.
 */
#include "platform/OffGuiThread.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>

namespace offgui {
namespace {
QMutex &mutex()
{
    static QMutex m;
    return m;
}
QList<QFuture<void>> &running()
{
    static QList<QFuture<void>> list;
    return list;
}
void dropFinished() { running().removeIf([](const QFuture<void> &f) { return f.isFinished(); }); }
}  // namespace

void trackFileWork(const QFuture<void> &future)
{
    QMutexLocker lock(&mutex());
    dropFinished();
    running().append(future);
}

void waitForFileWork()
{
    // Work may start more work (a queued second pass): wait until none is left.
    for (;;) {
        QList<QFuture<void>> waiting;
        {
            QMutexLocker lock(&mutex());
            dropFinished();
            waiting = running();
        }
        if (waiting.isEmpty()) return;
        // Waits on a copy with the mutex released, so running work can still track further work,
        // which the next round then finds.
        for (QFuture<void> &f : waiting) f.waitForFinished();
    }
}

int pendingFileWork()
{
    QMutexLocker lock(&mutex());
    dropFinished();
    return int(running().size());
}
}  // namespace offgui
