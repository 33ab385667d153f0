// The bottom of the tree reaching the top.
#include "app/look/Palette.h"
