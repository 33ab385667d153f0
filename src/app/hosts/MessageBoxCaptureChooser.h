#pragma once
#include "app/coordinator/CaptureChoosing.h"

// "Choose what to capture." with the three capture buttons and Cancel.
class MessageBoxCaptureChooser : public CaptureChoosing {
public:
    std::optional<CaptureChoice> choose() override;
};
