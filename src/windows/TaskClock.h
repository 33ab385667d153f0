#pragma once
#include <functional>
#include <memory>

// Runs tasks later on the calling thread's event loop. Dropping the handle a
// call returns cancels its task; tests substitute a clock they advance by
// hand.
class TaskClock {
public:
    using Handle = std::shared_ptr<void>;
    virtual ~TaskClock() = default;
    // Runs `task` once, `ms` milliseconds from now, unless the handle is gone.
    virtual Handle after(int ms, std::function<void()> task) = 0;
};
