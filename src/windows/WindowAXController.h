#pragma once
#include "platform/WindowOperations.h"

// The window manager's name for the operations on other applications'
// windows, with the target and key types of its per-window memory.
using WindowAXController = WindowOperations;
