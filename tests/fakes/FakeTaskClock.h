/*
 * Queues tasks by due time and runs them inside advance, on the caller's thread, with no real
 * waiting. Each task holds a weak reference to the handle that after returned, so dropping the
 * handle cancels the task.
 */
#pragma once
#include "windows/TaskClock.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// A clock that moves only when the test advances it; due tasks run in the
// order of their times, those that fall due while others run included.
class FakeTaskClock : public TaskClock {
public:
    Handle after(int ms, std::function<void()> task) override
    {
        auto token = std::make_shared<int>(0);
        m_tasks.push_back({m_now + ms, m_sequence++, token, std::move(task)});
        return token;
    }

    void advance(int64_t ms)
    {
        const int64_t end = m_now + ms;
        for (;;) {
            // Repeated on each round, since a task just run may have dropped another's handle.
            std::erase_if(m_tasks, [](const Task &t) { return t.alive.expired(); });
            auto next = std::min_element(m_tasks.begin(), m_tasks.end(), [](const Task &a, const Task &b) {
                // Equal times run in the order they were queued.
                return a.due != b.due ? a.due < b.due : a.sequence < b.sequence;
            });
            if (next == m_tasks.end() || next->due > end) break;
            Task task = std::move(*next);
            // Taken out before it runs, because the task may call after and so change m_tasks.
            m_tasks.erase(next);
            // Delays asked for inside a task count from its due time: a 30 ms task that queues
            // itself again runs at 30, 60 and 90 within advance(100).
            m_now = task.due;
            task.run();
        }
        m_now = end;
    }
    int64_t now() const { return m_now; }
    size_t pending()
    {
        std::erase_if(m_tasks, [](const Task &t) { return t.alive.expired(); });
        return m_tasks.size();
    }

private:
    struct Task {
        int64_t due;
        uint64_t sequence;
        std::weak_ptr<void> alive;
        std::function<void()> run;
    };
    std::vector<Task> m_tasks;
    int64_t m_now = 0;
    uint64_t m_sequence = 0;
};
