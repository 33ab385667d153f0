#pragma once
#include "windows/WindowSnapAction.h"

#include <QPointer>
#include <QRect>
#include <functional>
#include <optional>

class QWidget;

// The floating "Snap" panel with a button for each of the palette's actions,
// centred on the main screen's usable area. A chosen action calls the
// selection handler, then the panel closes.
class SnapPaletteController {
public:
    SnapPaletteController();
    ~SnapPaletteController();
    SnapPaletteController(const SnapPaletteController &) = delete;
    SnapPaletteController &operator=(const SnapPaletteController &) = delete;

    // The main screen's usable area in Qt's window coordinates; none without
    // a screen. The default asks Qt for the primary screen.
    std::function<std::optional<QRect>()> mainVisibleArea;

    // Closes a panel shown before, then builds and shows a new one.
    void show(std::function<void(WindowSnapAction)> onSelect);
    void selectAction(WindowSnapAction action);
    void closePanel();
    // The panel while it is shown; closing it from its title bar forgets it.
    QWidget *panel() const { return m_panel; }

private:
    QPointer<QWidget> m_panel;
    std::function<void(WindowSnapAction)> m_onSelect;
};
