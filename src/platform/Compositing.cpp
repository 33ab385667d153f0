/*
 * Answers the compositing question by asking the X11 overlay support.
 */
#include "platform/Compositing.h"

#include "platform/x11/X11OverlaySupport.h"

namespace compositing {
bool managerRunning() { return x11overlay::compositorRunning(); }
}  // namespace compositing
