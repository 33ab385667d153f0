#pragma once
#include <QString>

// Reading a recording's MP4 by its boxes alone, without decoding anything:
// what a movie written in fragments looks like on disk.
namespace mp4boxes {

// True while the file is still the fragmented movie written during a
// recording: a fragment ("moof") or an index announcing fragments ("mvex"
// inside "moov"). False once finished, or when it is no MP4 at all.
bool isFragmented(const QString &path);
// Cuts a fragmented movie whose writing stopped mid-way (a full disk) back
// to its last whole fragment, so that what remains reads without a fault;
// also frees the space the broken tail took. False when the file can't be
// read or holds no whole fragment.
bool trimToWholeFragments(const QString &path);
// True when nothing recorded reached the file: it is empty, or an MP4 whose
// boxes are its header alone, without a fragment that reached the disk
// whole nor any other media data. False for anything else, a file that
// isn't an MP4 included.
bool holdsNothingRecorded(const QString &path);

}  // namespace mp4boxes
