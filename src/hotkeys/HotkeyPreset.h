#pragma once
#include "hotkeys/HotkeyBinding.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

// Ready-made binding sets the settings list offers; not persisted.
enum class HotkeyPreset { vellumarkDefault, spectacle, windowsLike };

namespace hotkeypreset {
const std::array<HotkeyPreset, 3> &allCases();
QString rawValue(HotkeyPreset p);
std::optional<HotkeyPreset> fromRawValue(const QString &raw);
QString title(HotkeyPreset p);
// "hotkeyPreset-" + the raw value.
QString accessibilityIdentifier(HotkeyPreset p);
// The preset's complete list: every action at least once.
QList<HotkeyBinding> bindings(HotkeyPreset p);
}  // namespace hotkeypreset
