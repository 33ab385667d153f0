// A subsystem reaching the X11 backend.
#include "platform/x11/XcbConnection.h"
