#pragma once
#include "windows/WindowSnapAction.h"

#include <QWidget>
#include <functional>
#include <vector>

// The palette's content: a header with Close, a grid of action buttons
// (inside a scroll area when the panel can't be tall enough) and a hint.
class SnapPaletteView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 520;

    SnapPaletteView(bool scrolls, std::function<void(WindowSnapAction)> onSelect, std::function<void()> onClose,
                    const std::vector<WindowSnapAction> &actions, QWidget *parent = nullptr);

    bool scrolls() const { return m_scrolls; }
    // The height the content needs at the palette's width, grid unscrolled.
    int fittingHeight() const;

    // The palette's fixed list, in button order.
    static const std::vector<WindowSnapAction> &paletteActions();

private:
    bool m_scrolls;
};
