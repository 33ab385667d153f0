#pragma once
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <vector>

// Hides the application's own main windows while a recording runs, so they
// don't appear in it, and brings them back afterwards with their frames
// repaired. Dialogs are not main windows: they stay as they are. GUI thread
// only.
namespace MainWindowVisibility {

struct SavedWindow {
    QPointer<QWidget> window;
    QRect frame;
};

void hide();
void restore();
const std::vector<SavedWindow> &savedWindows();
// A frame narrower than 720 or lower than 480 grows to that size and is
// moved to lie within the bounds; any other frame is kept.
QRect repairedFrame(const QRect &saved, const QRect &bounds);

}  // namespace MainWindowVisibility
