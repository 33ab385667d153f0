/*
 * Converts a modifier set to and from Qt's flags and to the X11 grab mask, testing one modifier at
 * a time, so bits outside the four named ones don't cross over.
 */
#include "hotkeys/HotkeyModifiers.h"

#include "platform/KeyGrabber.h"

HotkeyModifiers HotkeyModifiers::fromEventFlags(Qt::KeyboardModifiers flags)
{
    HotkeyModifiers m;
    if (flags & Qt::ControlModifier) m.rawValue |= controlBit;
    if (flags & Qt::AltModifier) m.rawValue |= optionBit;
    if (flags & Qt::ShiftModifier) m.rawValue |= shiftBit;
    if (flags & Qt::MetaModifier) m.rawValue |= commandBit;
    return m;
}

Qt::KeyboardModifiers HotkeyModifiers::qtModifiers() const
{
    Qt::KeyboardModifiers out;
    if (contains(control())) out |= Qt::ControlModifier;
    if (contains(option())) out |= Qt::AltModifier;
    if (contains(shift())) out |= Qt::ShiftModifier;
    if (contains(command())) out |= Qt::MetaModifier;
    return out;
}

// Raw value 12, shift 4 plus command 8, gives KeyGrabMask::shift | KeyGrabMask::super.
uint16_t HotkeyModifiers::x11Modifiers() const
{
    uint16_t mask = 0;
    if (contains(control())) mask |= KeyGrabMask::control;
    if (contains(option())) mask |= KeyGrabMask::alt;
    if (contains(shift())) mask |= KeyGrabMask::shift;
    if (contains(command())) mask |= KeyGrabMask::super;
    return mask;
}
