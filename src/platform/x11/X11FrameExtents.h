#pragma once
#include <QRect>
#include <cstdint>
#include <optional>
#include <vector>

class XConnection;

// Widths a frame adds to (or, for client-side decorations, takes from) each
// side of a client window, in pixels.
struct X11Extents {
    int left = 0, right = 0, top = 0, bottom = 0;
    bool operator==(const X11Extents &) const = default;
};

// Where a managed window is, as the window manager's protocol defines it:
// the client window's own geometry plus the decorations the window manager
// declares around it (_NET_FRAME_EXTENTS), less the shadows a client draws
// inside its own window (_GTK_FRAME_EXTENTS). The decoration window is never
// the measure, since many window managers make it larger than what is seen,
// with invisible borders to grab and room for shadows.
struct X11Frame {
    QRect client;            // the client window in root pixels
    X11Extents decorations;  // what the window manager draws around it
    X11Extents clientSide;   // shadows inside the client, not part of the window
    // Whether the window manager declared its decorations; when it did not,
    // they are measured from its decoration window.
    bool declared = false;

    // The frame the user sees: decorations included, shadows excluded.
    QRect visible() const;
    // The client geometry that shows `visibleFrame` with these decorations.
    QRect clientFor(const QRect &visibleFrame) const;
};

class X11FrameExtents {
public:
    // Sends every request for all windows before reading any reply; a window
    // that is gone gives none.
    static std::vector<std::optional<X11Frame>> read(XConnection &c, const std::vector<uint32_t> &windows);
    static std::optional<X11Frame> read(XConnection &c, uint32_t window);
    // The visible frame of a top-level window given by its client or by the
    // window manager's decoration window around it.
    static std::optional<QRect> visibleFrameOf(XConnection &c, uint32_t window);
    // The four numbers of an extents property (left, right, top, bottom);
    // none when it is missing or malformed.
    static std::optional<X11Extents> fromWords(const std::vector<uint32_t> &words);
    // What `outer` adds around `inner` on each side.
    static X11Extents between(const QRect &inner, const QRect &outer);
};
