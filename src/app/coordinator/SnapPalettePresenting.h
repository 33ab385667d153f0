#pragma once
#include "windows/WindowSnapAction.h"

#include <functional>

// The snap palette panel.
class SnapPalettePresenting {
public:
    virtual ~SnapPalettePresenting() = default;
    virtual bool isShown() const = 0;
    // Closes an old panel and shows the palette; a choice calls back.
    virtual void show(std::function<void(WindowSnapAction)> choice) = 0;
    virtual void hide() = 0;
};
