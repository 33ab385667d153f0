#pragma once
// How long a test waits for a state the program reaches by itself (a window
// mapped, a file complete, a process ended): until the state holds. A busy
// machine makes a state come late, never wrong, so no clock of the test's own
// decides that it never came; one that never comes is ended by the ctest
// entry's timeout, and the log's last "[ RUN ]" names the case that waited.
// A wait for something that must not happen (a negative wait) keeps its short
// span: a busy machine can make it pass, never fail.
#include <limits>

namespace statewait {

inline constexpr int kUntilItHolds = std::numeric_limits<int>::max();

}  // namespace statewait
