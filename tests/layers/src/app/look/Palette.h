#pragma once
// The look is the bottom layer.
#include "app/pages/Page.h"
