#pragma once
#include <QString>

// Copies the packets of a fragmented movie into an ordinary MP4 whose index
// comes first, in a new file beside it, and puts that in its place. Nothing
// is encoded again. On any failure the fragmented movie stays: it plays as it
// is. A movie cut off mid-write ends in a fragment that never reached the
// disk whole; with `cutOff` the copy ends at the last whole packet. Returns
// 0 or an FFmpeg error code.
int rewriteWithIndexFirst(const QString &path, bool cutOff);
