/*
 * Closes open sheets and then terminates through the callbacks it was given, waiting in scheduled
 * steps so that the sheets have time to go.
 */
#include "settings/SheetClosingQuitter.h"

SheetClosingQuitter::SheetClosingQuitter(std::function<bool()> hasAttachedSheet, std::function<void()> closeSheets,
                                         std::function<void()> terminate, Schedule schedule)
    : m_hasAttachedSheet(std::move(hasAttachedSheet)), m_closeSheets(std::move(closeSheets)),
      m_terminate(std::move(terminate)), m_schedule(std::move(schedule))
{
}

// The object must be owned by a std::shared_ptr; otherwise shared_from_this throws when a sheet is
// open.
void SheetClosingQuitter::quit()
{
    // Asked before closing, because a sheet that goes at once would no longer be seen afterwards.
    const bool hadSheet = m_hasAttachedSheet();
    m_closeSheets();
    if (!hadSheet) {
        m_terminate();
        return;
    }
    // Each pending step keeps the quitter alive until the chain ends.
    auto self = shared_from_this();
    m_schedule(kRetryInterval, [self] { self->waitForSheets(kRetrySteps); });
}

void SheetClosingQuitter::waitForSheets(int stepsLeft)
{
    // The last step terminates without asking again: 20 steps of 0.05 s make the wait about 1 s at
    // most.
    if (stepsLeft > 1 && m_hasAttachedSheet()) {
        auto self = shared_from_this();
        m_schedule(kRetryInterval, [self, stepsLeft] { self->waitForSheets(stepsLeft - 1); });
        return;
    }
    m_terminate();
}
