#pragma once
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <type_traits>
#include <utility>

// Runs `work` on a worker thread and `then` with its result on the GUI
// thread, unless `context` is gone by then. What runs here may be abandoned
// when the application quits (a probe, a read).
template <typename Work, typename Then>
void runOffGuiThread(QObject *context, Work work, Then then)
{
    using Result = std::invoke_result_t<Work>;
    auto *watcher = new QFutureWatcher<Result>(context);
    QObject::connect(watcher, &QFutureWatcher<Result>::finished, context, [watcher, then = std::move(then)]() mutable {
        then(watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

namespace offgui {
// File work that must not be cut short (a save, a move to the Trash):
// quitting waits for every piece of it that is still running.
void trackFileWork(const QFuture<void> &future);
// Blocks until all tracked file work has ended; called once the application
// is quitting, never while it serves the user.
void waitForFileWork();
int pendingFileWork();
}  // namespace offgui

// runOffGuiThread for file work that must finish: the process waits for it
// at quit even when `context` is gone, and `then` runs only while it lives.
// `pool` chooses the workers (one of a single thread keeps pieces in order).
template <typename Work, typename Then>
QFuture<std::invoke_result_t<Work>> runFileWorkOffGuiThread(QThreadPool *pool, QObject *context, Work work, Then then)
{
    using Result = std::invoke_result_t<Work>;
    QFuture<Result> future = QtConcurrent::run(pool, std::move(work));
    offgui::trackFileWork(QFuture<void>(future));
    auto *watcher = new QFutureWatcher<Result>(context);
    QObject::connect(watcher, &QFutureWatcher<Result>::finished, context, [watcher, then = std::move(then)]() mutable {
        if constexpr (std::is_void_v<Result>) then();
        else then(watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(future);
    return future;
}

template <typename Work, typename Then>
QFuture<std::invoke_result_t<Work>> runFileWorkOffGuiThread(QObject *context, Work work, Then then)
{
    return runFileWorkOffGuiThread(QThreadPool::globalInstance(), context, std::move(work), std::move(then));
}
