#pragma once
#include "shared/CaptureMode.h"

#include <optional>

// The modal "Choose what to capture." question of the all-in-one capture.
class CaptureChoosing {
public:
    virtual ~CaptureChoosing() = default;
    virtual std::optional<CaptureChoice> choose() = 0;
};
