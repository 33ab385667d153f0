/*
 * Maps a pressed hot key's action to a plain value, running nothing itself. Actions named in the
 * switch get a fixed operation and a fixed answer on dismissing the switcher; the rest become a
 * snap carrying one window action.
 */
#include "app/flows/HotkeyDispatch.h"

HotkeyDispatch HotkeyDispatch::forAction(HotkeyAction action)
{
    using A = HotkeyAction;
    using O = Operation;
    switch (action) {
    case A::captureArea: return {O::captureArea, true, std::nullopt};
    case A::captureWindow: return {O::captureWindow, true, std::nullopt};
    case A::captureFullscreen: return {O::captureFullscreen, true, std::nullopt};
    case A::recordToggle: return {O::toggleRecording, true, std::nullopt};
    case A::openHistory: return {O::openHistory, false, std::nullopt};
    case A::allInOne: return {O::captureAllInOne, true, std::nullopt};
    case A::capturePreviousArea: return {O::capturePreviousArea, true, std::nullopt};
    case A::snapOpenPalette: return {O::toggleSnapPalette, false, std::nullopt};
    case A::openWindowPeek: return {O::openWindowPeek, false, std::nullopt};
    default: break;
    }
    // Every other action is a window action, by the actions' byte table.
    const uint8_t index = hotkeyaction::windowSnapActionIndex(action);
    // An index at or past kNoWindowSnapAction stands for no window action. The result is then a
    // snap with an empty snapAction, so a caller must test that field before reading it.
    if (index >= kNoWindowSnapAction) return {O::snap, false, std::nullopt};
    return {O::snap, false, allWindowSnapActions()[index]};
}
