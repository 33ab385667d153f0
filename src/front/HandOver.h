#pragma once
// The launcher's side of the single-instance protocol, written against the C
// library alone so a second launch can hand its arguments to the running
// copy without mapping Qt, FFmpeg and the rest. Whatever it is not sure
// about it leaves to the full program, which reads every launch exactly.

namespace handover {

// True when `argument` is surely a command URL the full program takes on
// its command line: "vellumark://" (any letter case), a host of letters and
// a path of unreserved URL characters. Anything else (options, other URLs,
// escapes, non-ASCII) is for the full program to judge.
bool isPlainCommandURL(const char *argument);

enum class Outcome {
    notRunning,   // no copy holds the instance lock: start the full program
    undecided,    // something unusual: let the full program claim and report
    delivered,    // the running copy took the arguments
    refused,      // the running copy turned them down; `reason` says why
    noAnswer,     // a copy holds the lock but never answered
};

struct Result {
    Outcome outcome = Outcome::undecided;
    // For `refused`: the running copy's reason, one line, NUL-terminated.
    char reason[256] = {};
};

// Hands `arguments` (argc entries) to the running copy when one holds the
// lock, as the running copy's socket expects: one JSON array of strings and a
// newline, answered by "ok" or "refused <why>". Arguments that are not all
// plain command URLs are never sent (`undecided`).
Result handOver(int argc, char *const *arguments);

// True when a running copy accepts connections on its socket: it has
// claimed the instance and answers from then on.
bool runningCopyListens();

// Milliseconds on the monotonic clock.
long monotonicMs();

}  // namespace handover
