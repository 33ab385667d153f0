#pragma once
#include "platform/WindowOperations.h"

class XConnection;

// Window operations over EWMH/ICCCM. Frames are the ones the user sees
// (X11FrameExtents). A move is a _NET_MOVERESIZE_WINDOW request in the name
// of a pager (after leaving any maximised state) for the client geometry
// that shows the wanted frame, confirmed by reading the frame back: its corner
// where asked, its size as near as the client's size hints allow (whole
// character cells of a terminal, its minimum and maximum). Each calling
// thread uses a connection of its own, so the operations may be called from
// any thread.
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

    // How long a move may take to be confirmed.
    static constexpr int kTimeoutMs = 1000;
    // How long an activation may take to be confirmed: a busy window manager
    // answers late, and a window it activates late was still activated.
    static constexpr int kActivateTimeoutMs = 5000;
    // How long the window manager may stay quiet after answering a move
    // before the window's place counts as final.
    static constexpr int kSettleMs = 250;
};
