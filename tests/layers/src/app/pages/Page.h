#pragma once
#include "app/coordinator/AppState.h"
#include "app/look/Palette.h"
