/*
 * Handles the arrange half of the switcher: a session switches into arrange mode, windows are
 * marked, and a preset turns the marked, selected or listed windows into target frames. Mode
 * changes are made on a copy of the session, which publish() then puts in place of the current
 * one. applyArrange() picks the targets, finds the screen area they share and hands the computed
 * frames to the action sink. It then ends the showing, so the result arrives as a notice after the
 * panel has gone.
 */
#include "switcher/SwitcherController.h"

#include "switcher/SwitcherPanel.h"
#include "windows/SnapFrameGeometry.h"

#include <algorithm>

namespace {

// The most windows a group preset takes from the list when fewer than two
// are marked.
int groupWindowCount(WindowPeekArrangePreset preset)
{
    switch (preset) {
    case WindowPeekArrangePreset::tile:
    case WindowPeekArrangePreset::cascade: return 6;
    case WindowPeekArrangePreset::splitLeftRight: return 2;
    case WindowPeekArrangePreset::thirds: return 3;
    case WindowPeekArrangePreset::quarters: return 4;
    default: return 1;
    }
}

bool isGroupPreset(WindowPeekArrangePreset preset) { return minimumWindowCount(preset) >= 2; }

}  // namespace

// The new mode has to be published before fitPanel(), which reads it from m_session to add the
// arrange height. fitPanel() returns early without a panel or screen, so changed() is emitted here
// as well.
void WindowPeekController::enterArrangeMode()
{
    if (!m_session) return;
    m_isSearchFieldFocused = false;
    WindowPeekSession next = *m_session;
    next.enterArrangeMode();
    publish(next);
    fitPanel();
    emit changed();
}

// Marks do not outlive the mode: they are dropped in the same publish that returns the session to
// switching.
void WindowPeekController::exitArrangeMode()
{
    if (!m_session) return;
    WindowPeekSession next = *m_session;
    next.mode = WindowPeekMode::switching;
    next.markedIDs.clear();
    publish(next);
    fitPanel();
    emit changed();
}

void WindowPeekController::toggleArrangeMode()
{
    if (m_session && m_session->mode == WindowPeekMode::arrange) exitArrangeMode();
    else enterArrangeMode();
}

void WindowPeekController::clearMarks()
{
    if (!m_session || m_session->mode != WindowPeekMode::arrange) return;
    WindowPeekSession next = *m_session;
    next.markedIDs.clear();
    publish(next);
    emit changed();
}

std::optional<ScreenArea> WindowPeekController::screenContaining(const WindowPeekEntry &entry) const
{
    if (!m_moment) return std::nullopt;
    // The centre decides for a window across two screens: with frames 0–1920 and 1920–3840, a
    // window at x 1800 and 400 wide has its centre at 2000 and belongs to the second.
    const QPointF middle = entry.bounds.center();
    for (const ScreenArea &screen : m_moment->screens)
        if (screen.frame.contains(middle)) return screen;
    return std::nullopt;
}

QRectF WindowPeekController::arrangeVisibleFrame(const std::vector<WindowPeekEntry> &targets) const
{
    // The first target whose centre lies on a screen decides for the whole group, so windows from
    // several screens are gathered on one.
    for (const WindowPeekEntry &entry : targets)
        if (auto screen = screenContaining(entry)) return usableVisibleFrame(screen->frame, screen->visibleFrame);
    if (m_moment && !m_moment->screens.empty()) {
        const ScreenArea &main = m_moment->screens.front();
        return usableVisibleFrame(main.frame, main.visibleFrame);
    }
    return QRectF(0, 0, 1440, 900);
}

bool WindowPeekController::applyArrange(WindowPeekArrangePreset preset)
{
    if (!m_session || m_session->mode != WindowPeekMode::arrange) return false;
    const auto say = [this](const QString &text) {
        if (onArrangeApplied) onArrangeApplied(text);
    };
    const std::vector<WindowPeekEntry> marked = m_session->markedEntries();
    const std::optional<WindowPeekEntry> selected = m_session->selectedEntry();

    std::vector<WindowPeekEntry> targets;
    // A single-window preset prefers a lone mark, then the selection; with several marks the first
    // one counts only when nothing is selected.
    if (!isGroupPreset(preset)) {
        if (marked.size() == 1) targets = marked;
        else if (selected) targets = {*selected};
        else if (!marked.empty()) targets = {marked.front()};
    } else if (marked.size() >= 2) {
        targets = marked;
    } else {
        // With three listed windows, tile takes min(3, 6) = 3. A single listed window leaves the
        // targets empty, which ends in the notice below.
        const int count = std::min(static_cast<int>(m_session->filtered.size()), groupWindowCount(preset));
        if (count >= 2)
            targets = arrangeCandidates(m_session->filtered,
                                        selected ? std::optional<QString>(selected->id) : std::nullopt, count);
    }
    const QString name = title(preset);
    if (targets.empty()) {
        say(QStringLiteral("Select a window first, then try %1 again.").arg(name));
        return false;
    }
    const auto placed = placements(preset, targets, arrangeVisibleFrame(targets), snapGap ? snapGap() : 8.0);
    if (placed.empty()) {
        say(QStringLiteral("Need more windows for %1.").arg(name));
        return false;
    }
    if (m_services.desktop && !m_services.desktop->accessibilityTrusted()) {
        say(QStringLiteral("Arranging windows needs a window manager that lets other programs move windows."));
        return false;
    }
    if (!m_services.actions) return false;
    // The switcher goes as soon as the moves are on their way: the window
    // manager carries them out in its own time (late on a busy machine), and
    // what became of them is said once they are judged. The windows the user
    // arranged stay in front: the previous window is not brought back over them.
    m_services.actions->applyPlacements(placed, m_session->entries, this, [name, say](int moved) {
        if (moved > 0) say(QStringLiteral("Arranged %1 window(s) — %2").arg(moved).arg(name));
        else say(QStringLiteral("Couldn’t move windows — check that the window manager lets Vellumark move them."));
    });
    // Must be set before dismiss(), which reads it to decide whether to refocus the previous
    // window. dismiss() also resets m_session, so the placements are handed over first.
    m_didFocusTarget = true;
    dismiss(true);
    return true;
}
