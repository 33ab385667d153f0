// Through a module's interface, the clip model above.
#include "modules/media/api/Clips.h"
#include "modules/media/api/Reader.h"
