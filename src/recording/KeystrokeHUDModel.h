#pragma once
#include <QString>
#include <QUuid>
#include <cstdint>
#include <optional>
#include <vector>

// One label on screen, alive while `expiresAt` is later than now.
struct KeystrokeChip {
    QUuid id;
    QString label;
    double expiresAt = 0;
    bool operator==(const KeystrokeChip &) const = default;
};

// The chips of the keystroke display, oldest first. Times are seconds on
// one monotonic clock.
class KeystrokeHUDModel {
public:
    static constexpr double kChipLifetime = 1.4;
    static constexpr double kRepeatInterval = 0.12;
    static constexpr int kMaxChips = 6;

    bool modifiersOnly = true;

    // Adds a chip for the key, or ignores it (no label, or the same label
    // again within the repeat interval). True when a chip was added.
    bool ingest(const QString &characters, const QString &keyName, uint32_t modifiers, bool isModifierChange,
                double now);
    // The chips alive at `now`, at most the last six.
    std::vector<KeystrokeChip> visible(double now) const;
    void prune(double now) { m_chips = visible(now); }
    void clear();

    const std::vector<KeystrokeChip> &chips() const { return m_chips; }
    const std::optional<QString> &lastLabel() const { return m_lastLabel; }

private:
    std::vector<KeystrokeChip> m_chips;
    std::optional<QString> m_lastLabel;
    double m_lastAt = 0;
};
