/*
 * Numbers pictures by counting calls to add() and keeps the latest 16 change lists, which since()
 * joins for a frame that missed several.
 */
#include "recording/ChangeHistory.h"

void ChangeHistory::add(const std::vector<QRect> &changes)
{
    ++m_current;
    m_changes.push_back(changes);
    if (m_changes.size() > kKept) m_changes.pop_front();
}

std::optional<std::vector<QRect>> ChangeHistory::since(uint64_t version) const
{
    // With 20 added, version 4 is the oldest answered; version 3 would need picture 4's list,
    // already dropped.
    if (version == 0 || version > m_current || m_current - version > m_changes.size()) return std::nullopt;
    std::vector<QRect> all;
    for (size_t i = m_changes.size() - static_cast<size_t>(m_current - version); i < m_changes.size(); ++i)
        all.insert(all.end(), m_changes[i].begin(), m_changes[i].end());
    return all;
}
