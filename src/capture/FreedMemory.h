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

// Gives the freed memory back kReleaseDelay after the last call, on a
// worker; calls in quick succession give it back once. Any thread.
void releaseSoon();

// How many times the memory has been given back.
int releaseCount();

}  // namespace freedmemory
