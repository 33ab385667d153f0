#pragma once
#include "platform/WindowOperations.h"

class XConnection;

// Window operations over EWMH/ICCCM. Frames are the ones the user sees
// (X11FrameExtents). A move is a _NET_MOVERESIZE_WINDOW request in the name
// of a pager (after leaving any maximised state) for the client geometry
// that shows the wanted frame, judged by reading the frame back once the
// window manager has answered: its corner where asked, its size as near as
// the client's size hints allow (whole character cells of a terminal, its
// minimum and maximum). Each calling thread uses a connection of its own, so
// the operations may be called from any thread.
class X11WindowOperations : public WindowOperations {
public:
    bool trusted() override;
    std::vector<uint32_t> windows(int64_t pid) override;
    std::optional<uint32_t> focusedWindow(int64_t pid) override;
    std::optional<QRectF> frame(uint32_t window) override;
    std::vector<std::optional<QRectF>> frames(const std::vector<uint32_t> &windows) override;
    bool setFrame(uint32_t window, const QRectF &frame) override;
    std::optional<TargetWindow> windowAtPoint(const QPointF &point) override;
    bool pressButton(uint32_t window, const QString &button) override;
    std::optional<QString> title(uint32_t window) override;
    bool activate(uint32_t window, uint32_t serverTime) override;
    std::optional<int64_t> currentDesktop() override;
    std::optional<int64_t> desktopOf(uint32_t window) override;
    bool isTiled(uint32_t window) override;

    // How long a window's frame must stay unchanged after the window manager
    // answered a move before its place counts as final (a window manager may
    // finish what it does with a move in more than one step).
    static constexpr int kSettleMs = 250;
};
