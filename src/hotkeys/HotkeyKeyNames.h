#pragma once
#include "hotkeys/HotkeyModifiers.h"

#include <QString>
#include <QStringList>
#include <Qt>

#include <optional>

class QKeyEvent;

// How a key name is shown: arrows as arrows, the named keys by their Linux
// names ("Enter", "Tab", "Esc", "Space", "Backspace", "Delete"), anything else
// as stored, upper-cased ("a" gives "A", "f19" gives "F19").
QString hotkeyKeyGlyph(const QString &key);

// The text a binding is shown as: "None" without a key, otherwise the held
// modifiers in the order Ctrl, Alt, Shift, Super and then the key glyph,
// joined by "+" ("Shift+Super+1", "Ctrl+Alt+←").
QString formatHotkey(const QString &key, HotkeyModifiers modifiers);

// The special name of a key that has one ("return", "tab", "delete",
// "escape", "forwarddelete", the four arrows, "print", "f1" to "f24");
// nothing for any other key.
std::optional<QString> keyNameForKeyCode(int qtKey);

// Keys a shortcut may use without any modifier: Print and the function keys
// F1 to F24, which type nothing and are what Linux desktops bind screenshot
// and other tools to.
bool keyStandsAlone(const QString &key);
// 12 for "f12", nothing for any key that isn't F1 to F24.
std::optional<int> functionKeyNumber(const QString &key);

// Typed characters to a key name: lower-cased; tab, escape, backspace and
// delete characters give "tab", "escape", "delete"; otherwise the first
// character (grapheme); empty text gives nothing.
std::optional<QString> normalizeKeyCharacters(const QString &text);

// Candidate key names of a key event, the preferred first (0, 1 or 2
// names). unmodifiedCharacters is what the key types with no modifier in
// the current layout group (empty when unknown).
QStringList hotkeyKeyNames(const QKeyEvent &event, const QString &unmodifiedCharacters);
// The same, reading the unmodified characters from the shared hot-key
// centre's keyboard map by the event's native key code.
QStringList hotkeyKeyNames(const QKeyEvent &event);
