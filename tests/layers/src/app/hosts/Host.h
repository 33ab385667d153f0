#pragma once
#include "app/coordinator/PublishedState.h"
