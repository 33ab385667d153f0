#pragma once
#include <cstdint>
#include <optional>

// When each picture of a camera was taken, on the monotonic clock. A camera
// stamps its pictures on a clock of its own; the shortest way a picture took
// to arrive lays that clock on the monotonic one, so a picture read late (a
// busy machine) keeps the time it was taken, and a clock that jumps is laid
// anew. A test pattern instead gives pictures as fast as they are read: it
// is given at its own rate, as a camera gives pictures, and like a camera it
// drops the pictures a reader held up missed, while skipping them catches
// up; a reader too slow to catch up that way gets the newest picture, the
// pattern's clock moving on by the pictures it missed.
class CameraClock {
public:
    // `paced`: pictures come as fast as they are read (a test pattern).
    explicit CameraClock(bool paced) : m_paced(paced) {}
    // The moment a picture stamped `ptsNs` by the camera was taken, read at
    // `nowNs`; nothing when a paced source drops it. For a paced source it
    // can lie ahead: the picture is not due before then.
    std::optional<int64_t> taken(int64_t ptsNs, int64_t nowNs);

    // A picture later than this is no longer the newest, and pictures are
    // skipped for no longer than this.
    static constexpr int64_t kStaleNs = 100'000'000;
    // A camera's picture this far behind its arrival means its clock jumped.
    static constexpr int64_t kResyncNs = 2'000'000'000;

private:
    bool m_paced;
    std::optional<int64_t> m_offsetNs;  // monotonic minus camera time
    std::optional<int64_t> m_lastPtsNs;
    int64_t m_frameNs = 0;                      // the pattern's step between pictures
    std::optional<int64_t> m_skippingSinceNs;  // a paced source has been dropping since
};
