#pragma once
#include <functional>
#include <memory>

// Quits even while sheets are open: asks them to close once, checks every
// 0.05 s for at most 20 steps, then terminates whether or not they went.
class SheetClosingQuitter : public std::enable_shared_from_this<SheetClosingQuitter> {
public:
    using Schedule = std::function<void(double seconds, std::function<void()>)>;
    SheetClosingQuitter(std::function<bool()> hasAttachedSheet, std::function<void()> closeSheets,
                        std::function<void()> terminate, Schedule schedule);

    static constexpr double kRetryInterval = 0.05;
    static constexpr int kRetrySteps = 20;

    void quit();
    void waitForSheets(int stepsLeft);

private:
    std::function<bool()> m_hasAttachedSheet;
    std::function<void()> m_closeSheets;
    std::function<void()> m_terminate;
    Schedule m_schedule;
};
