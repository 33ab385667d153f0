#pragma once
#include "platform/TaskbarPresence.h"

// _NET_WM_STATE_SKIP_TASKBAR on the window: asked of the window manager
// while the window is mapped, written on the window while it is not (the
// manager reads it when the window is mapped).
class X11TaskbarPresence : public TaskbarPresence {
public:
    bool available() const;
    void setSkipsTaskbar(quintptr window, bool skip) override;
};
