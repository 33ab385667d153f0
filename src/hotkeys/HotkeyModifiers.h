#pragma once
#include <Qt>

#include <cstdint>
#include <initializer_list>

// A set of modifier keys stored as one integer: control 1, option (Alt) 2,
// shift 4, command (Super) 8. Shown in the order Ctrl, Alt, Shift, Super
// whatever order they were pressed in.
struct HotkeyModifiers {
    int rawValue = 0;

    static constexpr int controlBit = 1;
    static constexpr int optionBit = 2;
    static constexpr int shiftBit = 4;
    static constexpr int commandBit = 8;

    constexpr HotkeyModifiers() = default;
    constexpr explicit HotkeyModifiers(int raw) : rawValue(raw) {}
    // The union of the listed members: HotkeyModifiers{control(), shift()}.
    constexpr HotkeyModifiers(std::initializer_list<HotkeyModifiers> members)
    {
        for (auto m : members) rawValue |= m.rawValue;
    }

    static constexpr HotkeyModifiers control() { return HotkeyModifiers(controlBit); }
    static constexpr HotkeyModifiers option() { return HotkeyModifiers(optionBit); }
    static constexpr HotkeyModifiers shift() { return HotkeyModifiers(shiftBit); }
    static constexpr HotkeyModifiers command() { return HotkeyModifiers(commandBit); }

    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr bool contains(HotkeyModifiers m) const { return (rawValue & m.rawValue) == m.rawValue; }
    constexpr bool isSubset(HotkeyModifiers of) const { return (rawValue & ~of.rawValue) == 0; }
    constexpr HotkeyModifiers united(HotkeyModifiers m) const { return HotkeyModifiers(rawValue | m.rawValue); }
    constexpr HotkeyModifiers subtracting(HotkeyModifiers m) const { return HotkeyModifiers(rawValue & ~m.rawValue); }
    constexpr bool operator==(const HotkeyModifiers &) const = default;

    // The modifiers held in a key event: Ctrl gives control, Alt option,
    // Shift shift, Super (Meta) command; keypad and group-switch flags (and the
    // lock keys, which Qt never reports as modifiers) add nothing.
    static HotkeyModifiers fromEventFlags(Qt::KeyboardModifiers flags);
    // The same set as Qt modifiers, for menu shortcuts.
    Qt::KeyboardModifiers qtModifiers() const;
    // The X11 modifier mask a grab uses: Ctrl = ControlMask, Alt = Mod1,
    // Shift = ShiftMask, Super = Mod4; other bits of the set are dropped.
    uint16_t x11Modifiers() const;
};
