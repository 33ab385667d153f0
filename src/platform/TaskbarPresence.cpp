/*
 * Chooses on each call between X11 taskbar handling and one that does nothing, both kept as
 * function statics.
 */
#include "platform/TaskbarPresence.h"

#include "platform/x11/X11TaskbarPresence.h"

namespace {

class NoTaskbar : public TaskbarPresence {
public:
    void setSkipsTaskbar(quintptr, bool) override {}
};

}  // namespace

TaskbarPresence &TaskbarPresence::forDesktop()
{
    static X11TaskbarPresence x11;
    static NoTaskbar none;
    if (x11.available()) return x11;
    return none;
}
