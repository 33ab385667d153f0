#pragma once
#include <cstdint>
#include <optional>

// When each picture of a camera was taken, on the monotonic clock. A camera
// stamps its pictures on a clock of its own; the shortest way a picture took
// to arrive lays that clock on the monotonic one, so a picture read late (a
// busy machine) keeps the time it was taken, and a clock that jumps is laid
// anew. A test pattern instead gives pictures as fast as they are read: it
// is given at its own rate, as a camera gives pictures, and like a camera it
// hands a reader that fell behind its newest picture, not the ones it
// missed one by one.
class CameraClock {
public:
    // `paced`: pictures come as fast as they are read (a test pattern).
    explicit CameraClock(bool paced) : m_paced(paced) {}
    // The moment a picture stamped `ptsNs` by the camera was taken, read at
    // `nowNs`. For a paced source it can lie ahead: the picture is not due
    // before then.
    int64_t taken(int64_t ptsNs, int64_t nowNs);

    // A picture later than this is no longer the camera's newest.
    static constexpr int64_t kStaleNs = 100'000'000;
    // A camera's picture this far behind its arrival means its clock jumped.
    static constexpr int64_t kResyncNs = 2'000'000'000;

private:
    bool m_paced;
    std::optional<int64_t> m_offsetNs;  // monotonic minus camera time
    std::optional<int64_t> m_lastPtsNs;
    int64_t m_frameNs = 0;  // the pattern's step between pictures
};
