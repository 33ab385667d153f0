// An include that reaches no file is reported, not taken for a library's.
#include "../shell/MainWindow.h"
