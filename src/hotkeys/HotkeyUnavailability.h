#pragma once
#include <QString>

// Why a binding is not a shortcut the user can press.
enum class HotkeyRefusal {
    heldElsewhere,  // the server refused the grab: another program or the desktop holds it
    notGrabbable,   // the key or modifiers can't be grabbed, or there is no keyboard
    noKey,          // no group of the keyboard layout types the character
    altGrOnly,      // the layout types the character only with AltGr
    sameKey,        // another shortcut of this program is on the same key with the same modifiers
    superKeyHeld,   // the desktop keeps the Super key: no press with Super reaches the program
};

struct HotkeyUnavailability {
    HotkeyRefusal refusal = HotkeyRefusal::heldElsewhere;
    // For sameKey: the id of the binding that has the key, empty when it is
    // one of the switcher's shortcuts.
    QString sameKeyAs;

    bool operator==(const HotkeyUnavailability &) const = default;
};
