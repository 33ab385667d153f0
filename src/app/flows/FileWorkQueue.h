#pragma once
#include <QFuture>
#include <QObject>
#include <QThreadPool>
#include <deque>
#include <functional>
#include <memory>

// The history's file work (moves to the Trash, clean-up passes), one piece
// at a time on a worker of its own, each followed by its apply step on the
// GUI thread in the order they were queued. Quitting drains it: every piece
// runs to its end and is applied before the history is written a last time.
class FileWorkQueue : public QObject {
public:
    explicit FileWorkQueue(QObject *parent = nullptr);
    ~FileWorkQueue() override;

    // `work` runs on the worker; `apply(result)` on the GUI thread.
    template <typename Work, typename Apply>
    void enqueue(Work work, Apply apply)
    {
        using Result = std::invoke_result_t<Work>;
        auto result = std::make_shared<std::optional<Result>>();
        push([work = std::move(work), result]() mutable { result->emplace(work()); },
             [apply = std::move(apply), result]() mutable { apply(std::move(**result)); });
    }

    // GUI thread: waits for every queued piece and applies each, in order.
    void drain();
    bool isIdle() const { return m_jobs.empty(); }

private:
    struct Job {
        QFuture<void> future;
        std::function<void()> apply;
    };
    void push(std::function<void()> work, std::function<void()> apply);
    void applyFinished();

    QThreadPool m_worker;
    std::deque<std::shared_ptr<Job>> m_jobs;
};
