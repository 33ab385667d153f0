/*
 * Copies six theme colours by value into the struct the update views take, so a struct already
 * handed out does not follow later changes.
 */
#pragma once
#include "app/look/ThemePalette.h"
#include "updates/UpdateViewColors.h"

// The update views drawn in the application's own colours.
inline updates::UpdateViewColors updateViewColors()
{
    updates::UpdateViewColors colors;
    colors.canvas = ThemePalette::canvas();
    colors.surface = ThemePalette::surface();
    colors.hairline = ThemePalette::hairline();
    colors.ink = ThemePalette::ink();
    colors.inkMuted = ThemePalette::inkMuted();
    colors.accent = ThemePalette::accent();
    return colors;
}
