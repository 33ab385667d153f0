// A flow reaching the coordinator and the display server.
#include <xcb/xcb.h>
#include "app/flows/Uphill.h"
#include "app/coordinator/PublishedState.h"
#include "app/coordinator/AppState.h"
#include "../shell/MainWindow.h"
