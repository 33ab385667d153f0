#pragma once
#include "windows/TaskClock.h"

// Tasks on single-shot QTimers of the calling thread.
class QtTaskClock : public TaskClock {
public:
    Handle after(int ms, std::function<void()> task) override;
};
