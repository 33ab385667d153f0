/*
 * Runs each task once from its own QTimer, on the calling thread's event loop.
 */
#include "windows/QtTaskClock.h"

#include <QTimer>

TaskClock::Handle QtTaskClock::after(int ms, std::function<void()> task)
{
    auto *timer = new QTimer;
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [task = std::move(task)] { task(); });
    timer->start(ms);
    // Deferred, so a task may drop its own handle while the timer is still emitting.
    return Handle(timer, [](QTimer *t) { t->deleteLater(); });
}
