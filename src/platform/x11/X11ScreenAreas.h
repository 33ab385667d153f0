#pragma once
#include "platform/ScreenAreas.h"

#include <QRect>
#include <vector>

// Monitors from RandR with their usable areas: each monitor minus the space
// docks and panels reserve on it with _NET_WM_STRUT_PARTIAL (or the older
// _NET_WM_STRUT). _NET_WORKAREA can't serve: it is one rectangle for all
// monitors.
class X11ScreenAreas : public ScreenAreaProvider {
public:
    std::vector<ScreenArea> screens() override;

    // One reservation as the window manager reads it (left, right, top,
    // bottom, then start and end of each along its edge), root pixels.
    struct Strut {
        uint32_t values[12] = {};
    };
    // `monitor` minus every reservation that reaches into it, for a root of
    // `rootSize`; an empty rectangle when nothing is left.
    static QRect usableArea(const QRect &monitor, const std::vector<Strut> &struts, const QSize &rootSize);
};
