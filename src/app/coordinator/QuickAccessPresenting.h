#pragma once
#include "capture/StillCaptureService.h"

#include <functional>
#include <optional>

// The floating panel shown after a capture, with its four actions.
class QuickAccessPresenting {
public:
    using Action = std::function<void()>;
    virtual ~QuickAccessPresenting() = default;
    virtual void show(const StillCaptureResult &result, Action annotate, Action print, Action pin, Action remove) = 0;
    // Clears the current capture and closes the panel (before an editor opens).
    virtual void close() = 0;
    virtual std::optional<StillCaptureResult> current() const = 0;
};
