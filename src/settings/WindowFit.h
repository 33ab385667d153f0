#pragma once
#include <QRect>
#include <algorithm>
#include <QSize>

class QWidget;

// Sizes windows from the room the desktop gives them. Every size here is in
// device-independent pixels, so a window asked for at 1080 × 720 stays on a
// 1920 × 1080 monitor scaled to 200 %, where that room is 960 × 540.
namespace windowfit {

// The window manager's frame around a window's content before the window is
// on screen and its real frame is known: a title bar and thin borders.
inline constexpr QSize kFrameAllowance{12, 40};

// The available area (the work area, without panels) of the screen the
// window is on (a sheet: its main window), or of the primary screen before
// it has one.
QRect availableArea(const QWidget *window);

// `preferred`, made no larger than the available area less the frame (the
// real frame once the window is shown, else kFrameAllowance).
QSize boundedSize(const QWidget *window, QSize preferred);

// Gives a window about to be shown for the first time its size and place:
// `preferred`, made to fit (frame allowance included) the available area of
// the primary monitor, and centred there, as a new main window opens on the
// main screen. A window left for the window manager to place may go anywhere
// (some put it at the top-left of the whole screen, on whichever monitor is
// there); one the program places stays where it is put.
void placeOnPrimaryScreen(QWidget *window, QSize preferred);

// Once the window is on screen: shrinks it so that it fits the available
// area frame included, and moves it back inside the area. Nothing happens to
// a window that already fits.
void keepOnScreen(QWidget *window);

// From a window's showEvent: keepOnScreen once the window manager has framed
// and placed it (right after the show, and again once a slower window
// manager has moved it).
void keepOnScreenOnceShown(QWidget *window);

}  // namespace windowfit
