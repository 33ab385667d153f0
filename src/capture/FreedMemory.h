#pragma once
#include <chrono>

// Gives back to the system what a burst of work freed: a closed editor's
// pictures and decoders, a recording's or an export's buffers, the speech
// model of auto captions. The allocator keeps freed blocks in its arenas for
// the next allocation, and a long-running program that has finished such
// work would otherwise stay at its peak until it quits.
namespace freedmemory {

// How long after the last call the memory is given back: work that ends in
// steps (an editor's widgets, then its player's threads) is done by then.
inline constexpr std::chrono::milliseconds kReleaseDelay{1500};
// And once more when the program has settled: what comes after the work
// (the page it returns to, its pictures, the idle workers winding down)
// touches freed pages again in the first seconds.
inline constexpr std::chrono::milliseconds kSettledDelay{20000};

// Gives the freed memory back kReleaseDelay and again kSettledDelay after
// the last call, on a worker; calls in quick succession count as one. Any
// thread.
void releaseSoon();

// How many times the memory has been given back.
int releaseCount();

}  // namespace freedmemory
