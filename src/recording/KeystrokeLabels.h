#pragma once
#include <QString>
#include <cstdint>
#include <optional>

// How a key press reads on a keystroke chip, in the desktop's shortcut
// wording: "Ctrl+Shift+4", "Super+C", "Enter". Modifiers are the
// InputModifier bits (control 1, Alt 2, shift 4, Super 8); other bits are
// ignored.
namespace keystrokelabels {

// The held modifiers in the order Ctrl, Alt, Shift, Super, joined by "+";
// empty for none.
QString modifierText(uint32_t modifiers);

// The key's own name: a few keys by their key name (`keyName` is the xkb
// name: "Return", "Tab", "space", "BackSpace", "Escape", arrows), any other
// by its characters trimmed of white space, one character upper-cased.
QString keyName(const QString &characters, const QString &keyName);

// The chip's label or none. A modifier change shows the modifiers now held
// (none when the last is released); with `modifiersOnly` plain typing shows
// nothing; otherwise every key shows.
std::optional<QString> label(const QString &characters, const QString &keyName, uint32_t modifiers,
                             bool isModifierChange, bool modifiersOnly);

}  // namespace keystrokelabels
