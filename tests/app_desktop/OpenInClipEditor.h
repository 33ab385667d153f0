// Opening a movie in the real program's clip editor as a user does: Ctrl+O,
// the movie's name typed into the open panel (which starts in the test's
// working folder), Enter.
#pragma once

#include "app_desktop/RealProcessDriver.h"

namespace realprocess {

inline constexpr auto kOpenPanelTitle = "Choose an image or video to edit in Vellumark";
inline constexpr auto kClipEditorTitle = "Edit recording";

inline void typeText(Input &input, const QString &text)
{
    // Lower-case letters, digits, '.' and '-': their keysyms are their codes.
    for (QChar c : text) input.chord({xkb_keysym_t(c.unicode())});
}

// The open panel, once Ctrl+O has reached the main window. Right after start
// the window manager may not have given the main window the keyboard yet, and
// a busy machine can drop the first chord, so it is pressed again.
inline std::optional<WindowInfo> openPanel(RealVellumark &app, Input &input)
{
    if (!app.mainWindow()) return std::nullopt;
    for (int attempt = 0; attempt < 3; ++attempt) {
        app.sheetHasFocus(*app.mainWindow());
        input.chord({XKB_KEY_Control_L, XKB_KEY_o});
        if (auto panel = app.waitForWindow(QString::fromLatin1(kOpenPanelTitle), 5000)) return panel;
    }
    return std::nullopt;
}

// The clip editor's window with the movie open and the keyboard, or nothing.
inline std::optional<WindowInfo> openInClipEditor(RealVellumark &app, Input &input, const QString &fileName)
{
    const auto panel = openPanel(app, input);
    if (!panel || !app.sheetHasFocus(*panel)) return std::nullopt;
    typeText(input, fileName);
    // A first Enter may only take the completion the panel offers.
    for (int attempt = 0; attempt < 3; ++attempt) {
        input.chord({XKB_KEY_Return});
        if (waitFor([&] { return !app.windowExists(panel->id); }, 2000)) break;
    }
    const auto editor = app.waitForWindow(QString::fromLatin1(kClipEditorTitle), 20000);
    if (!editor || !app.sheetHasFocus(*editor)) return std::nullopt;
    return editor;
}

}  // namespace realprocess
