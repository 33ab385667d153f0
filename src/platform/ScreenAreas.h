#pragma once
#include <QRectF>
#include <cstdint>
#include <optional>
#include <vector>

// A monitor with the part of it windows may use: its frame minus what docks
// and panels reserve on it. Both in global points.
struct ScreenArea {
    uint32_t id = 0;
    QRectF frame;
    QRectF visibleFrame;  // empty when reservations cover the whole monitor
    bool isPrimary = false;
    bool operator==(const ScreenArea &) const = default;
};

class ScreenAreaProvider {
public:
    virtual ~ScreenAreaProvider() = default;
    // The monitors, primary first, the others in the server's order.
    virtual std::vector<ScreenArea> screens() = 0;
    // The primary monitor, else the first; none without monitors.
    std::optional<ScreenArea> mainScreen()
    {
        auto all = screens();
        if (all.empty()) return std::nullopt;
        return all.front();
    }
};
