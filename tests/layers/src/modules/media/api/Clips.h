#pragma once
// An interface may carry the clip model: whoever includes it includes that too.
#include "media/Clip.h"
