/*
 * Carries out actions on other applications' windows: it picks a window and a display, works out a
 * frame, asks the window manager to apply it and reports a SnapOutcome. perform is the main path;
 * it hands whole-application actions to the arrange and layout methods. m_memory, keyed by window
 * and process, links separate calls, since Restore, Bring Back and the cycles depend on what
 * earlier calls left there. Saved layouts and pinned frames are only returned, for the caller to
 * pass back later. Rectangles have y growing upwards, so QRectF::bottom() is the upper edge.
 */
#include "windows/WindowSnapEngine.h"

#include "platform/Log.h"
#include "windows/SnapFrameGeometry.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

const QString kNotTrusted = QStringLiteral(
    "Window snapping needs a running window manager that follows the EWMH standard. Start one, then try again.");
const QString kNothingToMove = QStringLiteral(
    "Nothing to move yet. Click a window in another app to choose it, then come back — or press a shortcut while "
    "you are using that app.");
const QString kIgnored = QStringLiteral("That app is on the ignored list.");
const QString kNoScreen = QStringLiteral("No screen available for snapping.");
const QString kNothingToRestore = QStringLiteral("Nothing to restore for that window yet.");
const QString kNothingStashed = QStringLiteral("Nothing stashed for that window.");
const QString kCouldNotUnstash = QStringLiteral("Could not unstash that window.");
const QString kOneDisplay = QStringLiteral("Only one display is connected.");
const QString kCouldNotMoveDisplay = QStringLiteral("Could not move that window to the other display.");
const QString kNoFrame = QStringLiteral("Could not compute snap frame.");
// The window manager answered a move but left the window elsewhere (its
// rules keep some windows on screen or at a fixed size).
const QString kCouldNotMove = QStringLiteral("Could not move that window: the window manager didn’t put it there.");
// A tiling window manager places the windows it tiles itself.
const QString kTiled = QStringLiteral(
    "Could not move that window: it is tiled, and tiled windows are placed by the window manager. Make it a "
    "floating window to move it.");
// Window managers that keep windows on screen (metacity) carry out a slide
// off the screen as a move onto the next monitor, or not at all.
const QString kStashOnOtherDisplay = QStringLiteral(
    "The window manager keeps windows on screen: it moved that window onto another display instead of sliding it "
    "off. Bring Back returns it.");
const QString kStashKeptInView = QStringLiteral(
    "The window manager keeps windows on screen: it left that window in view instead of sliding it off. Bring Back "
    "returns it.");
const QString kNoWindowsToArrange = QStringLiteral("No windows to arrange for that app.");
const QString kNothingToSave = QStringLiteral("Nothing to save.");
const QString kNoSavedLayout = QStringLiteral("No saved layout.");
const QString kNoWindowToPin = QStringLiteral("No window to pin.");

SnapOutcome failed(const QString &message)
{
    SnapOutcome o;
    o.error = message;
    return o;
}

SnapOutcome succeeded(const QString &actionTitle)
{
    SnapOutcome o;
    o.ok = true;
    o.actionTitle = actionTitle;
    return o;
}

// Excludes the right and larger-y edges, unlike QRectF::contains, so a point on a shared border
// belongs to one display: with displays at 0 to 1920 and 1920 to 3840, x = 1920 is on the second.
bool containsPoint(const QRectF &r, const QPointF &p)
{
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

bool nearlyEqual(const QRectF &a, const QRectF &b)
{
    return std::abs(a.x() - b.x()) <= 1 && std::abs(a.y() - b.y()) <= 1 && std::abs(a.width() - b.width()) <= 1 &&
           std::abs(a.height() - b.height()) <= 1;
}

bool usable(const QRectF &area) { return area.width() > 0 && area.height() > 0; }

// Window managers keep some of a window on screen (openbox: a tenth of its
// width), so a parked window may show more than the requested strip. It
// counts as parked when it kept its size and height on screen and at most
// half of it is left on the area, hanging over the area's right edge.
bool isParked(const QRectF &actual, const QRectF &target, const QRectF &area)
{
    const bool kept = std::abs(actual.y() - target.y()) <= 1 && std::abs(actual.width() - target.width()) <= 1 &&
                      std::abs(actual.height() - target.height()) <= 1;
    const double shown = area.right() - actual.left();
    // With the area's right edge at 1920 and an 800-wide window, a left edge at 1840 shows 80 and
    // counts; one at 1400 shows 520, above the limit of 401. A window wholly on the next monitor
    // shows 0 or less.
    return kept && actual.right() > area.right() && shown > 0 && shown <= actual.width() / 2 + 1;
}

bool isIgnored(const WindowSnapPreferences &preferences, const RunningApplication &app)
{
    return app.bundleID && preferences.ignoredBundleIDs.contains(*app.bundleID);
}

// Shifts f sideways only, away from the pinned frame's centre. With v from 0 to 1000, p from 600
// to 1000, f 500 wide at 300 and a gap of 10, x becomes 600 - 500 - 10 = 90. Where the room beside
// p is too small, the area's edge wins and the two still overlap.
QRectF avoidPinnedFrame(const QRectF &f, const QRectF &p, const QRectF &v, double gap)
{
    double x = f.x();
    if (f.intersects(p)) {
        if (p.center().x() > f.center().x()) x = std::max(v.left(), p.left() - f.width() - gap);
        else x = std::min(p.right() + gap, v.right() - f.width());
    }
    return fitFrameInside(QRectF(x, f.y(), f.width(), f.height()), v);
}

}  // namespace

QRectF usableVisibleFrame(const ScreenArea &screen) { return usableVisibleFrame(screen.frame, screen.visibleFrame); }

// The centre decides for a window that straddles displays. A centre off every display falls back
// to the first screen listed, so nothing is returned only when there are no screens.
std::optional<ScreenArea> screenForFrame(const std::vector<ScreenArea> &screens, const QRectF &frame)
{
    for (const auto &s : screens)
        if (containsPoint(s.frame, frame.center())) return s;
    if (screens.empty()) return std::nullopt;
    return screens.front();
}

std::optional<ScreenArea> screenAt(const std::vector<ScreenArea> &screens, const QPointF &point)
{
    for (const auto &s : screens)
        if (containsPoint(s.frame, point)) return s;
    if (screens.empty()) return std::nullopt;
    return screens.front();
}

// None of the pointers or the stop callback is checked before use, so all four must be set.
WindowSnapEngine::WindowSnapEngine(std::shared_ptr<WindowOperations> windows,
                                   std::shared_ptr<RunningApplications> applications,
                                   std::shared_ptr<ScreenAreaProvider> screens, std::function<bool()> stopping)
    : m_windows(std::move(windows)), m_applications(std::move(applications)), m_screens(std::move(screens)),
      m_stopping(std::move(stopping))
{
}

// While this application itself is in front, the last external process stands in for it; that may
// be unset too.
std::optional<int64_t> WindowSnapEngine::targetProcessID(const SnapSettings &settings)
{
    auto front = m_applications->frontmost();
    if (front && !m_applications->isOwn(*front)) return front->pid;
    return settings.lastExternalPID;
}

// The :: is needed to reach the free function, which this member hides. The screen list is read
// anew on each call.
std::optional<ScreenArea> WindowSnapEngine::screenForFrame(const QRectF &frame)
{
    return ::screenForFrame(m_screens->screens(), frame);
}

std::optional<ScreenArea> WindowSnapEngine::screenAt(const QPointF &point)
{
    return ::screenAt(m_screens->screens(), point);
}

bool WindowSnapEngine::move(uint32_t window, const QRectF &frame)
{
    // A move of a tiled window would only wait for an answer that never comes.
    return !m_windows->isTiled(window) && m_windows->setFrame(window, frame);
}

SnapOutcome WindowSnapEngine::stashNotParked(const WindowKey &key, const QRectF &now, const ScreenArea &screen)
{
    // The stash frame stays, so Bring Back returns the window; and a second
    // slide of it where it was put keeps the frame it came from.
    m_memory.parkedFrames[key] = now;
    const auto landed = screenForFrame(now);
    return failed(landed && landed->id != screen.id ? kStashOnOtherDisplay : kStashKeptInView);
}

// Process and window ids can be used again, and a stale entry would then give a new window an old
// one's frame. A map added to m_memory needs a line here too.
void WindowSnapEngine::forgetProcess(int64_t pid)
{
    auto ofProcess = [pid](const auto &entry) { return entry.first.pid == pid; };
    std::erase_if(m_memory.restoreFrames, ofProcess);
    std::erase_if(m_memory.stashFrames, ofProcess);
    std::erase_if(m_memory.cycleState, ofProcess);
    std::erase_if(m_memory.parkedFrames, ofProcess);
}

// A non-cycle action erases the window's position, so an earlier cycle isn't continued after it.
// One entry serves all three cycles, so previous may come from another sequence, as when
// cycleRight follows cycleLeft.
WindowSnapAction WindowSnapEngine::resolveCycle(WindowSnapAction action, const WindowKey &key)
{
    using A = WindowSnapAction;
    std::vector<A> sequence;
    switch (action) {
    case A::cycleLeft: sequence = {A::leftHalf, A::leftTwoThirds, A::firstThird}; break;
    case A::cycleRight: sequence = {A::rightHalf, A::rightTwoThirds, A::lastThird}; break;
    case A::cycleMaximize: sequence = {A::maximize, A::almostMaximize, A::center}; break;
    default: m_memory.cycleState.erase(key); return action;
    }
    std::optional<A> previous;
    if (auto it = m_memory.cycleState.find(key); it != m_memory.cycleState.end()) previous = it->second;
    // Relies on nextCycleAction giving a value for a sequence that is never empty. The step is
    // stored before the window moves, so a refused move still advances the cycle.
    const A next = *nextCycleAction(previous, sequence);
    m_memory.cycleState[key] = next;
    return next;
}

SnapOutcome WindowSnapEngine::moveToDisplay(WindowSnapAction action, const QRectF &w, const ScreenArea &current,
                                            uint32_t window)
{
    auto screens = m_screens->screens();
    // Steps follow the physical arrangement, left to right and upper before lower, whatever order
    // the provider lists the displays in.
    std::stable_sort(screens.begin(), screens.end(), [](const ScreenArea &a, const ScreenArea &b) {
        if (a.frame.left() != b.frame.left()) return a.frame.left() < b.frame.left();
        return a.frame.top() > b.frame.top();  // the upper one (larger bottom y) first
    });
    if (screens.size() < 2) return failed(kOneDisplay);
    auto it = std::find_if(screens.begin(), screens.end(), [&](const ScreenArea &s) { return s.id == current.id; });
    if (it == screens.end()) return failed(kOneDisplay);
    const int step = action == WindowSnapAction::nextDisplay ? 1 : -1;
    const int index = static_cast<int>(it - screens.begin());
    // The result is used as an index unchecked, so wrappedIndex must stay within 0 to size - 1
    // even when the step leaves either end of the list.
    const ScreenArea &destination = screens[static_cast<size_t>(wrappedIndex(index, static_cast<int>(screens.size()), step))];
    const QRectF from = usableVisibleFrame(current), to = usableVisibleFrame(destination);
    if (!usable(to)) return failed(kNoScreen);
    const QRectF moved = fitFrameInside(frameMovedToDisplay(w, from, to), to);
    if (!m_windows->setFrame(window, moved)) return failed(kCouldNotMoveDisplay);
    return succeeded(title(action));
}

// A given target replaces the frontmost application's focused window, and dropAt replaces the
// window's centre in choosing the display. Failures up to the usable-area check leave m_memory
// untouched.
SnapOutcome WindowSnapEngine::perform(WindowSnapAction action, std::optional<TargetWindow> target,
                                      const SnapSettings &settings, std::optional<QPointF> dropAt)
{
    using A = WindowSnapAction;
    const WindowSnapPreferences &preferences = settings.preferences;
    if (!m_windows->trusted()) {
        qCCritical(lcWindows, "snap refused: no EWMH window manager takes move requests");
        return failed(kNotTrusted);
    }
    const std::optional<int64_t> pid = target ? std::optional<int64_t>(target->pid) : targetProcessID(settings);
    if (!pid) return failed(kNothingToMove);
    const auto app = m_applications->application(*pid);
    if (!app) return failed(kNothingToMove);
    if (isIgnored(preferences, *app)) return failed(kIgnored);

    switch (action) {
    case A::cascadeApp:
    case A::tileApp: return arrangeApp(*pid, action, settings.gap);
    case A::saveLayout: return saveLayout(*pid, app->bundleID.value_or(QStringLiteral("unknown")));
    case A::restoreLayout: return restoreLayout(preferences.savedLayout);
    default: break;
    }

    const std::optional<uint32_t> window = target ? std::optional<uint32_t>(target->window)
                                                  : m_windows->focusedWindow(*pid);
    if (!window) return failed(kNothingToMove);
    const std::optional<QRectF> w = m_windows->frame(*window);
    if (!w) return failed(kNothingToMove);
    const WindowKey key{*window, *pid};
    // A tiling window manager places the windows it tiles itself.
    if (m_windows->isTiled(*window)) return failed(kTiled);

    const auto screen = dropAt ? screenAt(*dropAt) : screenForFrame(*w);
    if (!screen) return failed(kNoScreen);
    const QRectF v = usableVisibleFrame(*screen);
    // An empty area (reservations covering the monitor, or an inset larger
    // than it) must never turn into a window move.
    if (!usable(v)) return failed(kNoScreen);

    A carried = resolveCycle(action, key);
    // Tests action, not carried: a leftHalf that comes from cycleLeft keeps its place in the
    // cycle, and only a direct request for a half is replaced by the application's rule.
    if (action == A::leftHalf || action == A::rightHalf) {
        if (auto rule = preferences.appRule(app->bundleID); rule && rule->preferredAction) carried = *rule->preferredAction;
    }

    std::optional<QRectF> newFrame;
    bool removeRestoreEntry = false;
    if (carried == A::restore) {
        auto it = m_memory.restoreFrames.find(key);
        if (it == m_memory.restoreFrames.end()) return failed(kNothingToRestore);
        newFrame = it->second;
        // The entry stays until the move has succeeded, so a refused restore can be tried again.
        removeRestoreEntry = true;
    } else if (carried == A::unstash) {
        auto it = m_memory.stashFrames.find(key);
        if (it == m_memory.stashFrames.end()) return failed(kNothingStashed);
        // A parked window's centre is usually off every screen, which would
        // send it to the main screen: it goes back to the screen it came from.
        QRectF home = v;
        if (auto origin = screenForFrame(it->second); origin && usable(usableVisibleFrame(*origin)))
            home = usableVisibleFrame(*origin);
        if (!m_windows->setFrame(*window, fitFrameInside(it->second, home))) return failed(kCouldNotUnstash);
        m_memory.stashFrames.erase(key);
        m_memory.parkedFrames.erase(key);
        return succeeded(title(A::unstash));
    } else {
        // Keeps an entry that already exists: after a left half and then a right half, Restore
        // returns the frame from before the left half. A successful restore clears the entry, and
        // the next snap records a new one.
        m_memory.restoreFrames.try_emplace(key, *w);
        if (carried == A::nextDisplay || carried == A::previousDisplay) return moveToDisplay(carried, *w, *screen, *window);
        if (carried == A::stash) {
            // A window already parked at its stash frame keeps the frame it
            // had before, or "Bring Back" could never return it.
            auto parked = m_memory.parkedFrames.find(key);
            // A parked window that was dragged elsewhere differs from its parked frame by more
            // than 1, so its new place is recorded as the one to return to.
            const bool alreadyParked = m_memory.stashFrames.count(key) && parked != m_memory.parkedFrames.end() &&
                                       nearlyEqual(parked->second, *w);
            if (!alreadyParked) m_memory.stashFrames[key] = *w;
        }
        newFrame = targetFrame(carried, v, *w, settings.gap);
        if (!newFrame) return failed(kNoFrame);
    }

    QRectF frame = *newFrame;
    // A stash target hangs over the right edge on purpose, and fitting it inside the area would
    // pull the window back into view.
    if (carried != A::stash) {
        frame = fitFrameInside(frame, v);
        if (preferences.pinFrame) frame = avoidPinnedFrame(frame, preferences.pinFrame->rect(), v, settings.gap);
    }
    // A refused stash may still be good enough if the window slid part of the way, so its actual
    // frame is read back and judged by isParked.
    if (!m_windows->setFrame(*window, frame)) {
        if (carried != A::stash) return failed(kCouldNotMove);
        const auto now = m_windows->frame(*window);
        if (!now) return failed(kCouldNotMove);
        if (!isParked(*now, frame, v)) return stashNotParked(key, *now, *screen);
        // Stores where the window is, not where it was asked to go, so the next stash recognises
        // it as parked.
        frame = *now;
    }
    if (carried == A::stash) m_memory.parkedFrames[key] = frame;
    if (removeRestoreEntry) m_memory.restoreFrames.erase(key);
    return succeeded(title(carried));
}

// MARK: whole applications and layouts

QString WindowSnapEngine::windowTitleOrDefault(uint32_t window)
{
    return m_windows->title(window).value_or(kUntitledWindowTitle);
}

// A saved frame may lie on a display that is gone; it then goes to the first screen. Without a
// usable area it is returned unchanged.
QRectF WindowSnapEngine::fittedLayoutFrame(const QRectF &frame)
{
    const auto screen = screenForFrame(frame);
    if (!screen) return frame;
    const QRectF v = usableVisibleFrame(*screen);
    return usable(v) ? fitFrameInside(frame, v) : frame;
}

SnapOutcome WindowSnapEngine::arrangeApp(int64_t pid, WindowSnapAction action, double gap)
{
    const auto ids = m_windows->windows(pid);
    const auto frames = m_windows->frames(ids);
    std::vector<std::pair<uint32_t, QRectF>> windows;
    for (size_t i = 0; i < ids.size() && i < frames.size(); ++i)
        if (frames[i]) windows.emplace_back(ids[i], *frames[i]);
    if (windows.empty()) return failed(kNoWindowsToArrange);
    const auto screen = screenForFrame(windows.front().second);
    if (!screen) return {};
    const QRectF u = usableVisibleFrame(*screen);
    if (!usable(u)) return {};

    std::vector<QRectF> targets;
    if (action == WindowSnapAction::tileApp) {
        targets = gridFrames(static_cast<int>(windows.size()), u, gap);
    } else {
        const QRectF &first = windows.front().second;
        // One size serves all windows: the first window's, capped at 70% of the area, so 900 wide
        // in a 1000-wide area becomes 700, which leaves room for the steps.
        const double cw = std::min(first.width(), 0.7 * u.width()), ch = std::min(first.height(), 0.7 * u.height());
        for (size_t i = 0; i < windows.size(); ++i) {
            const double step = 28.0 * static_cast<double>(i);
            // u.bottom() is the upper edge, so before fitting each window sits 28 right of and 28
            // below the one before: the third is offset by 56.
            targets.push_back(fitFrameInside(QRectF(u.left() + step, u.bottom() - ch - step, cw, ch), u));
        }
    }
    for (size_t i = 0; i < windows.size() && i < targets.size() && !m_stopping(); ++i)
        move(windows[i].first, targets[i]);  // a refusal leaves that window alone
    return succeeded(title(action));
}

// Moves nothing: the entries travel in the outcome and reach restoreLayout through
// preferences.savedLayout once the caller has stored them.
SnapOutcome WindowSnapEngine::saveLayout(int64_t pid, const QString &bundleID)
{
    const auto ids = m_windows->windows(pid);
    const auto frames = m_windows->frames(ids);
    std::vector<WindowLayoutEntry> entries;
    for (size_t i = 0; i < ids.size() && i < frames.size(); ++i) {
        if (!frames[i]) continue;
        entries.push_back(WindowLayoutEntry{bundleID, windowTitleOrDefault(ids[i]), CodableRect(*frames[i])});
    }
    if (entries.empty()) return failed(kNothingToSave);
    SnapOutcome o = succeeded(title(WindowSnapAction::saveLayout));
    o.savedLayout = std::move(entries);
    return o;
}

std::vector<WindowKey> WindowSnapEngine::windowsOfApplication(const std::vector<RunningApplication> &running,
                                                              const QString &bundleID)
{
    std::vector<WindowKey> out;
    for (const auto &app : running) {
        // Several processes can share a bundle ID, and the windows of each are included. An
        // application without one never equals the given string.
        if (app.bundleID != bundleID) continue;
        for (uint32_t id : m_windows->windows(app.pid)) out.push_back(WindowKey{id, app.pid});
    }
    return out;
}

SnapOutcome WindowSnapEngine::restoreLayout(const std::vector<WindowLayoutEntry> &saved)
{
    if (saved.empty()) return failed(kNoSavedLayout);
    const auto running = m_applications->all();
    std::set<WindowKey> used;
    for (const auto &entry : saved) {
        if (m_stopping()) break;
        // Each window takes one entry at most, so same-titled windows each
        // get their own frame back.
        std::optional<WindowKey> chosen, firstUnused;
        // Prefers an unused window with the entry's title, otherwise takes the first unused one:
        // for entry "A" and windows "B" and "C", that is "B".
        for (const WindowKey &key : windowsOfApplication(running, entry.bundleID)) {
            if (used.count(key)) continue;
            if (!firstUnused) firstUnused = key;
            if (windowTitleOrDefault(key.window) == entry.title) {
                chosen = key;
                break;
            }
        }
        if (!chosen) chosen = firstUnused;
        if (!chosen) continue;
        used.insert(*chosen);
        move(chosen->window, fittedLayoutFrame(entry.frame.rect()));
    }
    return succeeded(title(WindowSnapAction::restoreLayout));
}

// Unlike saveLayout, covers every running application that is regular, has a bundle ID and isn't
// ignored. The result is empty when the window manager takes no requests.
std::vector<WindowLayoutEntry> WindowSnapEngine::captureLayout(const SnapSettings &settings)
{
    std::vector<WindowLayoutEntry> out;
    if (!m_windows->trusted()) return out;
    for (const auto &app : m_applications->all()) {
        if (!app.regular || !app.bundleID || isIgnored(settings.preferences, app)) continue;
        const auto ids = m_windows->windows(app.pid);
        const auto frames = m_windows->frames(ids);
        for (size_t i = 0; i < ids.size() && i < frames.size(); ++i) {
            if (!frames[i] || frames[i]->width() <= 1 || frames[i]->height() <= 1) continue;
            out.push_back(WindowLayoutEntry{*app.bundleID, windowTitleOrDefault(ids[i]), CodableRect(*frames[i])});
        }
    }
    return out;
}

// Returns the number of accepted moves. Unlike restoreLayout, it doesn't reserve windows: an entry
// whose title matches nothing goes to the application's first window, even if another entry used
// it.
int WindowSnapEngine::applyLayout(const std::vector<WindowLayoutEntry> &entries)
{
    if (!m_windows->trusted()) return 0;
    const auto running = m_applications->all();
    std::set<QString> handled;
    int moved = 0;
    for (const auto &entry : entries) {
        if (m_stopping()) break;
        // The separator keeps pairs apart: without it, "ab" with "c" and "a" with "bc" would both
        // give "abc".
        const QString key = entry.bundleID + QChar(0x1F) + entry.title;
        if (handled.count(key)) continue;
        const auto windows = windowsOfApplication(running, entry.bundleID);
        if (windows.empty()) continue;
        uint32_t chosen = windows.front().window;
        // This key hides the string of the same name inside the loop; handled receives the string.
        for (const WindowKey &key : windows) {
            if (windowTitleOrDefault(key.window) == entry.title) {
                chosen = key.window;
                break;
            }
        }
        // Only an accepted move marks the pair as handled, so a later entry with the same
        // application and title gets a try after a refusal but is skipped after a success.
        if (move(chosen, fittedLayoutFrame(entry.frame.rect()))) {
            ++moved;
            handled.insert(key);
        }
    }
    return moved;
}

// Each step runs only if the one before gave a value, so a missing process, window or frame ends
// in the same message. perform avoids the frame once it comes back in preferences.pinFrame.
SnapOutcome WindowSnapEngine::pinFocusedWindow(const SnapSettings &settings)
{
    const auto pid = targetProcessID(settings);
    const auto window = pid ? m_windows->focusedWindow(*pid) : std::nullopt;
    const auto frame = window ? m_windows->frame(*window) : std::nullopt;
    if (!frame) return failed(kNoWindowToPin);
    SnapOutcome o = succeeded(QStringLiteral("Pinned frame"));
    o.pinFrame = *frame;
    return o;
}
