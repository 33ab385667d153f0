#pragma once
#include <QRect>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

// The changes of a recording's pictures, numbered one after another, for
// frames that are filled again and again: a frame that holds the conversion
// of picture n needs converting again only where pictures after n changed.
class ChangeHistory {
public:
    // Records the changes of the next picture.
    void add(const std::vector<QRect> &changes);
    // The number of the last picture added (0 before the first).
    uint64_t current() const { return m_current; }
    // Where the pictures after `version` up to the current one changed;
    // none when that is no longer known (or `version` is 0): the frame is
    // then converted whole.
    std::optional<std::vector<QRect>> since(uint64_t version) const;

private:
    static constexpr size_t kKept = 16;
    uint64_t m_current = 0;
    std::deque<std::vector<QRect>> m_changes;  // of pictures m_current - size + 1 … m_current
};
