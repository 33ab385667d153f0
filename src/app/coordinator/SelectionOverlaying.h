#pragma once
#include <QRectF>
#include <cstdint>
#include <functional>

// The area-selection overlay as the coordinator drives it. `begin` ends any
// selection already running and calls exactly one of the callbacks: the
// rectangle in points from the chosen display's top-left corner, the display
// and its scale; or the cancellation.
class SelectionOverlaying {
public:
    using Completion = std::function<void(const QRectF &rect, uint32_t displayID, double scale)>;
    virtual ~SelectionOverlaying() = default;
    virtual void begin(Completion completion, std::function<void()> cancel) = 0;
};
