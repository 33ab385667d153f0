// A subsystem reaching up into the application.
#include "app/shell/MainWindow.h"
