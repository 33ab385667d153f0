/*
 * Turns key events into short-lived chips: ingest() filters them and stamps an expiry, and
 * visible() alone decides which are still alive.
 */
#include "recording/KeystrokeHUDModel.h"

#include "recording/KeystrokeLabels.h"

bool KeystrokeHUDModel::ingest(const QString &characters, const QString &keyName, uint32_t modifiers,
                               bool isModifierChange, double now)
{
    const auto label = keystrokelabels::label(characters, keyName, modifiers, isModifierChange, modifiersOnly);
    if (!label) return false;
    // The time moves on only when a chip is added, so a key repeating every 50 ms adds one at 0,
    // 150 and 300 ms.
    if (m_lastLabel == label && now - m_lastAt < kRepeatInterval) return false;
    m_lastLabel = label;
    m_lastAt = now;
    m_chips.push_back(KeystrokeChip{QUuid::createUuid(), *label, now + kChipLifetime});
    prune(now);
    return true;
}

std::vector<KeystrokeChip> KeystrokeHUDModel::visible(double now) const
{
    std::vector<KeystrokeChip> alive;
    for (const auto &c : m_chips)
        if (c.expiresAt > now) alive.push_back(c);
    if (alive.size() > size_t(kMaxChips)) alive.erase(alive.begin(), alive.end() - kMaxChips);
    return alive;
}

void KeystrokeHUDModel::clear()
{
    m_chips.clear();
    m_lastLabel.reset();
}
