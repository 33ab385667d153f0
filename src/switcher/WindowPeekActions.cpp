#include "switcher/WindowPeekActions.h"

#include "windows/SnapFrameGeometry.h"

#include <QHash>
#include <algorithm>

namespace {

double overlap(const QRectF &a, const QRectF &b)
{
    const QRectF i = a.intersected(b);
    return i.isValid() ? i.width() * i.height() : 0.0;
}

}  // namespace

bool WindowPeekActions::perform(WindowPeekEntryAction action, const WindowPeekEntry &entry, uint32_t serverTime)
{
    switch (action) {
    case WindowPeekEntryAction::focus: return focus(entry, serverTime);
    case WindowPeekEntryAction::close: return close(entry);
    case WindowPeekEntryAction::minimize: return minimize(entry);
    case WindowPeekEntryAction::maximize: return maximize(entry);
    case WindowPeekEntryAction::quitApp: return quitApp(entry);
    case WindowPeekEntryAction::closeAllInApp: return closeAllInApp(entry);
    case WindowPeekEntryAction::minimizeAllInApp: return minimizeAllInApp(entry);
    }
    return false;
}

std::optional<uint32_t> WindowPeekActions::findWindow(const WindowPeekEntry &entry)
{
    // The listed window itself, while it exists: two windows may share a
    // title, and the user chose this one.
    if (entry.windowID != 0 && (m_ops.frame(entry.windowID) || m_ops.title(entry.windowID))) return entry.windowID;

    const std::vector<uint32_t> windows = m_ops.windows(entry.ownerPID);
    if (windows.empty()) return std::nullopt;
    for (uint32_t w : windows) {
        const auto t = m_ops.title(w);
        if (t && *t == entry.title) return w;
    }
    const auto frames = m_ops.frames(windows);
    double best = -1;
    std::optional<uint32_t> chosen;
    for (size_t i = 0; i < windows.size() && i < frames.size(); ++i) {
        if (!frames[i]) continue;
        const double score = overlap(*frames[i], entry.bounds);
        if (score > best) {
            best = score;
            chosen = windows[i];
        }
    }
    return chosen ? chosen : std::optional<uint32_t>(windows.front());
}

bool WindowPeekActions::focus(const WindowPeekEntry &entry, uint32_t serverTime)
{
    if (!m_ops.trusted()) return false;
    const auto window = findWindow(entry);
    return window && m_ops.activate(*window, serverTime);
}

bool WindowPeekActions::close(const WindowPeekEntry &entry)
{
    if (!m_ops.trusted()) return false;
    const auto window = findWindow(entry);
    return window && m_ops.pressButton(*window, QStringLiteral("AXCloseButton"));
}

bool WindowPeekActions::minimize(const WindowPeekEntry &entry)
{
    if (!m_ops.trusted()) return false;
    const auto window = findWindow(entry);
    return window && m_ops.pressButton(*window, QStringLiteral("AXMinimizeButton"));
}

bool WindowPeekActions::maximize(const WindowPeekEntry &entry)
{
    if (!m_ops.trusted()) return false;
    const auto window = findWindow(entry);
    if (!window) return false;
    const auto frame = m_ops.frame(*window);
    if (!frame) return false;
    const std::vector<ScreenArea> screens = m_screens.screens();
    const ScreenArea *screen = nullptr;
    for (const auto &s : screens)
        if (s.frame.intersects(*frame)) {
            screen = &s;
            break;
        }
    if (!screen && !screens.empty()) screen = &screens.front();  // the primary comes first
    if (!screen) return false;
    const QRectF target = usableVisibleFrame(screen->frame, screen->visibleFrame);
    if (target.isEmpty()) return false;
    return m_ops.setFrame(*window, target);
}

bool WindowPeekActions::quitApp(const WindowPeekEntry &entry)
{
    // No process is signalled: a process id read from a window can be
    // forged or belong to another machine. Closing every window through the
    // window manager lets the application ask to save and then end itself.
    return closeAllInApp(entry);
}

bool WindowPeekActions::closeAllInApp(const WindowPeekEntry &entry)
{
    std::vector<uint32_t> windows = m_ops.windows(entry.ownerPID);
    if (entry.windowID != 0 && std::find(windows.begin(), windows.end(), entry.windowID) == windows.end() &&
        (m_ops.frame(entry.windowID) || m_ops.title(entry.windowID)))
        windows.push_back(entry.windowID);
    bool any = false;
    for (uint32_t w : windows) any = m_ops.pressButton(w, QStringLiteral("AXCloseButton")) || any;
    return any;
}

bool WindowPeekActions::minimizeAllInApp(const WindowPeekEntry &entry)
{
    const std::vector<uint32_t> windows = m_ops.windows(entry.ownerPID);
    if (windows.empty()) return false;
    for (uint32_t w : windows) m_ops.pressButton(w, QStringLiteral("AXMinimizeButton"));
    return true;
}

int WindowPeekActions::applyPlacements(const std::vector<WindowPeekArrangePlacement> &placements,
                                       const std::vector<WindowPeekEntry> &entries)
{
    QHash<QString, const WindowPeekEntry *> byID;
    for (const auto &e : entries) byID.insert(e.id, &e);
    int moved = 0;
    for (const auto &p : placements) {
        const auto it = byID.constFind(p.entryID);
        if (it == byID.constEnd()) continue;
        if (!m_ops.trusted()) continue;
        const auto window = findWindow(**it);
        if (!window) continue;
        if (m_ops.setFrame(*window, p.frame)) ++moved;
    }
    return moved;
}
