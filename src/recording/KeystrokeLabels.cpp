/*
 * Builds a chip's text from the held modifiers and the key itself, joined by a plus. label()
 * decides which of the two parts count and gives none rather than an empty string, so a caller has
 * one case to test. Nothing is kept between calls but two constant tables.
 */
#include "recording/KeystrokeLabels.h"

#include "platform/InputEvents.h"

#include <QStringList>
#include <array>
#include <utility>

namespace keystrokelabels {

QString modifierText(uint32_t modifiers)
{
    // The order of this table is the order of the wording: shift and control held together read
    // Ctrl+Shift.
    static const std::array<std::pair<uint32_t, const char *>, 4> order{{{InputModifier::control, "Ctrl"},
                                                                         {InputModifier::option, "Alt"},
                                                                         {InputModifier::shift, "Shift"},
                                                                         {InputModifier::command, "Super"}}};
    QStringList parts;
    for (const auto &[bit, name] : order)
        if (modifiers & bit) parts << QString::fromLatin1(name);
    return parts.join(QLatin1Char('+'));
}

QString keyName(const QString &characters, const QString &name)
{
    static const std::array<std::pair<const char *, const char *>, 11> named{{{"Return", "Enter"},
                                                                             {"KP_Enter", "Enter"},
                                                                             {"Tab", "Tab"},
                                                                             {"ISO_Left_Tab", "Tab"},
                                                                             {"space", "Space"},
                                                                             {"BackSpace", "Backspace"},
                                                                             {"Escape", "Esc"},
                                                                             {"Left", "←"},
                                                                             {"Right", "→"},
                                                                             {"Down", "↓"},
                                                                             {"Up", "↑"}}};
    // Looked up before the characters, because a typed space would trim to nothing below and lose
    // its label.
    for (const auto &[xkb, shown] : named)
        if (name == QLatin1String(xkb)) return QString::fromUtf8(shown);
    const QString trimmed = characters.trimmed();
    if (trimmed.size() == 1) return trimmed.toUpper();
    return trimmed;
}

std::optional<QString> label(const QString &characters, const QString &name, uint32_t modifiers,
                             bool isModifierChange, bool modifiersOnly)
{
    const QString mods = modifierText(modifiers);
    if (isModifierChange) return mods.isEmpty() ? std::nullopt : std::optional(mods);
    // Shift counts as a modifier here, so even with modifiersOnly a capital A shows, as Shift+A.
    if (modifiersOnly && mods.isEmpty()) return std::nullopt;
    const QString key = keyName(characters, name);
    // A key with neither a listed name nor visible characters still shows the modifiers held with
    // it, such as Ctrl alone.
    if (key.isEmpty()) return mods.isEmpty() ? std::nullopt : std::optional(mods);
    if (mods.isEmpty()) return key;
    return mods + QLatin1Char('+') + key;
}

}  // namespace keystrokelabels
