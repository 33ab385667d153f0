#include "recording/Sound.h"
// Lambdas [x] and a ; keep lines apart.
#include <pulse/simple.h>
auto f = [] { return 1; };
