#pragma once
// The backend itself may.
#include <xcb/xcb.h>
#include <pulse/simple.h>
