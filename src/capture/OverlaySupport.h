#pragma once
#include "platform/Displays.h"

#include <QColor>
#include <QImage>
#include <QKeyEvent>
#include <QPointer>
#include <QRect>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class QWidget;

// Shared pieces of the capture overlays and floating panels.
namespace overlay {

// The interface palette the panels draw with (sRGB).
inline QColor accent() { return QColor::fromRgbF(0.106f, 0.435f, 0.910f); }
inline QColor danger() { return QColor::fromRgbF(0.851f, 0.220f, 0.220f); }
inline QColor surface() { return Qt::white; }
inline QColor surfaceAlt() { return QColor::fromRgbF(0.933f, 0.945f, 0.961f); }
inline QColor hairline() { return QColor::fromRgbF(0.102f, 0.137f, 0.188f, 0.12f); }
inline QColor ink() { return QColor::fromRgbF(0.071f, 0.082f, 0.102f); }
inline QColor inkMuted() { return QColor::fromRgbF(0.357f, 0.396f, 0.451f); }

// Without a compositing manager X11 can't blend a window with what lies
// below it, so full-screen overlays draw a still picture of their monitor
// instead. One grab of the root covers all monitors; empty when not needed
// or when the grab fails.
std::map<uint32_t, QImage> frozenScreens(const std::vector<DisplayInfo> &displays);


// The monitor's rectangle in Qt's logical window coordinates.
QRect logicalGeometry(const DisplayInfo &display);
// Qt's logical pixels per device pixel.
double devicePixelRatio();

// Makes the widget receive every key press while it is shown: Qt's own
// keyboard grabber at once, and an X keyboard grab as soon as the server
// grants it (it refuses while the window is still unmapped or another client
// holds the keyboard for a moment).
void grabKeyboardWhileShown(QWidget *widget);
void releaseKeyboard(QWidget *widget);

// The overlay windows of a controller that still exist.
template <typename View>
std::vector<View *> liveWindows(const std::vector<QPointer<View>> &windows)
{
    std::vector<View *> out;
    for (const auto &w : windows)
        if (w) out.push_back(w.data());
    return out;
}

// Shows one monitor's overlay above everything on every desktop, with focus.
void showOverlayWindow(QWidget *view);

// Releases the keyboard and closes every overlay window; the list is emptied.
template <typename View>
void closeOverlayWindows(std::vector<QPointer<View>> &windows)
{
    for (auto &w : windows) {
        if (!w) continue;
        releaseKeyboard(w);
        w->hide();
        w->deleteLater();
    }
    windows.clear();
}

// Escape cancels an overlay; true when the key was Escape. Return does not
// confirm anything: a stray Enter must not take a capture.
inline bool cancelOnEscape(const QKeyEvent *e, const std::function<void()> &onCancel)
{
    if (e->key() != Qt::Key_Escape) return false;
    if (onCancel) onCancel();
    return true;
}

// Prepares a top-level widget's native window to appear on every desktop.
void showOnAllDesktops(QWidget *widget);

}  // namespace overlay
