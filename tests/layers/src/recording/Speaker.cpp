// The sound backend, by a path relative to this file.
#include "../platform/pulse/PulseSource.h"
