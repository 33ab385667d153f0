#pragma once
// What the window-move suites of the running program share: one program,
// its window actions logged, for every case of a suite (each suite its own),
// and where a snap puts a terminal, as near as its character cells allow.
#include "SwitcherProcessDriver.h"
#include "app_desktop/LoggedVellumark.h"
#include "app_desktop/OneProgramSuite.h"
#include "app_desktop/XTermWindow.h"
#include "platform/Platform.h"
#include "platform/x11/X11ScreenAreas.h"
#include "windows/SnapFrameGeometry.h"
#include "windows/WindowSnapPreferences.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace terminalmoves {

inline QString show(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Where an action puts a window on the primary monitor, in root pixels.
inline QRect onPrimary(WindowSnapAction action)
{
    for (const ScreenArea &area : X11ScreenAreas().screens()) {
        if (!area.isPrimary) continue;
        const auto frame = targetFrame(action, usableVisibleFrame(area.frame, area.visibleFrame), QRectF(),
                                       WindowSnapPreferences::defaultPreferences().gap);
        if (frame) return CoordinateSpace::fromDisplays(platform::displays()->displays()).toPixels(*frame).toRect();
    }
    return {};
}

// Whether the terminal's frame is at `want`: the corner on the pixel, the
// size within a character cell.
inline bool atAsCellsAllow(XTermWindow &term, const QRect &want)
{
    const auto f = term.frame();
    if (!f) return false;
    const QRect seen = f->visible();
    const X11SizeHints cells = term.cells();
    return std::abs(seen.x() - want.x()) <= 1 && std::abs(seen.y() - want.y()) <= 1 &&
           std::abs(seen.width() - want.width()) <= cells.width.step &&
           std::abs(seen.height() - want.height()) <= cells.height.step;
}

// `Suite` is the suite's own class, so that each suite has its own program.
template <class Suite>
class LoggedProgramSuite : public realprocess::OneProgramSuite<Suite, LoggedVellumark> {
protected:
    static void SetUpTestSuite()
    {
        s_openKey = switcherprocess::switcherKey();
        realprocess::OneProgramSuite<Suite, LoggedVellumark>::SetUpTestSuite();
    }

    bool activate(uint32_t window) { return wm.makeActive(window); }

    static inline xkb_keysym_t s_openKey = XKB_KEY_Tab;
    switcherprocess::WindowManagerView wm;
};

}  // namespace terminalmoves
