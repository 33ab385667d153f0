#pragma once
#include <QtGlobal>

// Whether one of the application's own top-level windows is listed in the
// desktop's taskbar.
class TaskbarPresence {
public:
    virtual ~TaskbarPresence() = default;
    // `window` is the native id of a top-level window. Works before the
    // window is first shown as well as while it is on screen.
    virtual void setSkipsTaskbar(quintptr window, bool skip) = 0;

    // The desktop's own: the X server's when there is one, else one that
    // changes nothing.
    static TaskbarPresence &forDesktop();
};
