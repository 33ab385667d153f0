#pragma once
// How long a test waits for a state the program reaches by itself (a window
// mapped, a file complete, a process ended): until the state holds. A busy
// machine makes a state come late, never wrong, so no clock of the test's own
// decides that it never came. Only the ctest entry's timeout bounds the wait:
// under ctest (VELLUMARK_ENTRY_TIMEOUT, in seconds) a wait still unanswered
// shortly before the entry would be ended gives up, so that the log says
// which state never came; run by hand, it waits for as long as it takes.
// A wait for something that must not happen (a negative wait) keeps its short
// span: a busy machine can make it pass, never fail.
#include <QtGlobal>

#include <algorithm>
#include <ctime>
#include <limits>

namespace statewait {

inline qint64 monotonicMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

// When the entry's time is up, on the monotonic clock; -1 outside ctest.
// Counted from the test program's start, a little after the entry's own,
// and kept clear of its end by a tenth of the timeout.
inline const qint64 kEntryEndMs = [] {
    const qint64 seconds = qEnvironmentVariableIntValue("VELLUMARK_ENTRY_TIMEOUT");
    if (seconds <= 0) return qint64(-1);
    return monotonicMs() + seconds * 1000 - std::max<qint64>(15'000, seconds * 100);
}();

// The span a wait for a state may take: what is left of the entry's time.
inline int untilItHolds()
{
    if (kEntryEndMs < 0) return std::numeric_limits<int>::max();
    return int(std::clamp<qint64>(kEntryEndMs - monotonicMs(), 0, std::numeric_limits<int>::max()));
}

}  // namespace statewait
