#pragma once
// An interface that would hand the library it hides, and the module's insides, to its includers.
extern "C" {
#include <libavutil/frame.h>
}
#include "../clips/Reader.h"
