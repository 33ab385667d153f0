#include "windows/WindowSnapService.h"

#include "platform/Log.h"
#include "platform/SettingsStore.h"
#include "platform/Platform.h"
#include "windows/SnapFrameGeometry.h"

#include <QPointer>
#include <algorithm>
#include <cmath>
#include <set>

namespace {

const QString kNotTrusted = QStringLiteral(
    "Turn on Accessibility for Vellumark in system settings → Privacy & Security → Accessibility, then try again.");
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
const QString kCouldNotMove = QStringLiteral("Could not move that window (some apps restrict Accessibility).");
const QString kNoWindowsToArrange = QStringLiteral("No windows to arrange for that app.");
const QString kNothingToSave = QStringLiteral("Nothing to save.");
const QString kNoSavedLayout = QStringLiteral("No saved layout.");
const QString kNoWindowToPin = QStringLiteral("No window to pin.");

double clampedGap(double value)
{
    if (std::isnan(value) || value < 0) return 0;
    return std::min(value, 64.0);
}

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
    return kept && actual.right() > area.right() && shown > 0 && shown <= actual.width() / 2 + 1;
}

}  // namespace

QRectF usableVisibleFrame(const ScreenArea &screen) { return usableVisibleFrame(screen.frame, screen.visibleFrame); }

WindowSnapService::Platform WindowSnapService::x11Platform()
{
    return Platform{platform::windowOperations(), platform::runningApplications(), platform::screenAreas(),
                    std::make_shared<SettingsStore>()};
}

WindowSnapService::WindowSnapService(Platform platform, std::optional<WindowSnapPreferences> preferences,
                                     QObject *parent)
    : QObject(parent), m_platform(std::move(platform))
{
    m_preferences = preferences ? *preferences : WindowSnapPreferences::load(*m_platform.settings);
    m_gap = clampedGap(m_preferences.gap);
    QPointer<WindowSnapService> self(this);
    m_platform.applications->setHandlers(
        [self](const RunningApplication &app) {
            if (self) self->noteActivatedApplication(app);
        },
        [self](int64_t pid) {
            if (self) self->forgetProcess(pid);
        });
    // A snap right after start acts on what was in front.
    if (auto front = m_platform.applications->frontmost()) noteActivatedApplication(*front);
}

WindowSnapService::~WindowSnapService() { m_platform.applications->setHandlers({}, {}); }

void WindowSnapService::setLastError(const std::optional<QString> &text)
{
    if (m_lastError == text) return;
    m_lastError = text;
    emit lastErrorChanged();
}

void WindowSnapService::setLastActionTitle(const std::optional<QString> &text)
{
    if (m_lastActionTitle == text) return;
    m_lastActionTitle = text;
    emit lastActionTitleChanged();
}

bool WindowSnapService::fail(const QString &message)
{
    setLastError(message);
    return false;
}

void WindowSnapService::setGap(double gap)
{
    if (m_gap == gap) return;
    m_gap = gap;
    emit gapChanged();
}

void WindowSnapService::setPreferences(const WindowSnapPreferences &preferences)
{
    m_preferences = preferences;
    emit preferencesChanged();
    persistPreferences();
}

void WindowSnapService::persistPreferences()
{
    setGap(clampedGap(m_preferences.gap));
    m_preferences.save(*m_platform.settings);
}

void WindowSnapService::updateGap(double value)
{
    m_preferences.gap = clampedGap(value);
    emit preferencesChanged();
    persistPreferences();
}

// MARK: target

std::optional<int64_t> WindowSnapService::targetProcessID()
{
    auto front = m_platform.applications->frontmost();
    if (front && !m_platform.applications->isOwn(*front)) return front->pid;
    return m_lastExternalPID;
}

std::optional<RunningApplication> WindowSnapService::targetApplication()
{
    auto front = m_platform.applications->frontmost();
    if (front && !m_platform.applications->isOwn(*front)) return front;
    if (!m_lastExternalPID) return std::nullopt;
    return m_platform.applications->application(*m_lastExternalPID);
}

void WindowSnapService::noteActivatedApplication(const RunningApplication &app)
{
    if (app.pid < 1 || m_platform.applications->isOwn(app)) return;
    if (!m_platform.applications->application(app.pid)) return;  // already gone
    m_lastExternalPID = app.pid;
}

void WindowSnapService::forgetProcess(int64_t pid)
{
    auto ofProcess = [pid](const auto &entry) { return entry.first.pid == pid; };
    std::erase_if(m_restoreFrames, ofProcess);
    std::erase_if(m_stashFrames, ofProcess);
    std::erase_if(m_cycleState, ofProcess);
    std::erase_if(m_parkedFrames, ofProcess);
}

bool WindowSnapService::isIgnored(const RunningApplication &app) const
{
    return app.bundleID && m_preferences.ignoredBundleIDs.contains(*app.bundleID);
}

std::optional<ScreenArea> WindowSnapService::screenForFrame(const QRectF &frame)
{
    const auto screens = m_platform.screens->screens();
    for (const auto &s : screens)
        if (containsPoint(s.frame, frame.center())) return s;
    if (screens.empty()) return std::nullopt;
    return screens.front();
}

// MARK: perform

WindowSnapAction WindowSnapService::resolveCycle(WindowSnapAction action, const WindowKey &key)
{
    using A = WindowSnapAction;
    std::vector<A> sequence;
    switch (action) {
    case A::cycleLeft: sequence = {A::leftHalf, A::leftTwoThirds, A::firstThird}; break;
    case A::cycleRight: sequence = {A::rightHalf, A::rightTwoThirds, A::lastThird}; break;
    case A::cycleMaximize: sequence = {A::maximize, A::almostMaximize, A::center}; break;
    default: m_cycleState.erase(key); return action;
    }
    std::optional<A> previous;
    if (auto it = m_cycleState.find(key); it != m_cycleState.end()) previous = it->second;
    const A next = *nextCycleAction(previous, sequence);
    m_cycleState[key] = next;
    return next;
}

QRectF WindowSnapService::avoidPinnedFrame(const QRectF &f, const QRectF &p, const QRectF &v) const
{
    double x = f.x();
    if (f.intersects(p)) {
        if (p.center().x() > f.center().x()) x = std::max(v.left(), p.left() - f.width() - m_gap);
        else x = std::min(p.right() + m_gap, v.right() - f.width());
    }
    return fitFrameInside(QRectF(x, f.y(), f.width(), f.height()), v);
}

bool WindowSnapService::moveToDisplay(WindowSnapAction action, const QRectF &w, const ScreenArea &current,
                                      uint32_t window)
{
    auto screens = m_platform.screens->screens();
    std::stable_sort(screens.begin(), screens.end(), [](const ScreenArea &a, const ScreenArea &b) {
        if (a.frame.left() != b.frame.left()) return a.frame.left() < b.frame.left();
        return a.frame.top() > b.frame.top();  // the upper one (larger bottom y) first
    });
    if (screens.size() < 2) return fail(kOneDisplay);
    auto it = std::find_if(screens.begin(), screens.end(), [&](const ScreenArea &s) { return s.id == current.id; });
    if (it == screens.end()) return fail(kOneDisplay);
    const int step = action == WindowSnapAction::nextDisplay ? 1 : -1;
    const int index = static_cast<int>(it - screens.begin());
    const ScreenArea &destination = screens[static_cast<size_t>(wrappedIndex(index, static_cast<int>(screens.size()), step))];
    const QRectF from = usableVisibleFrame(current), to = usableVisibleFrame(destination);
    if (!usable(to)) return fail(kNoScreen);
    const QRectF moved = fitFrameInside(frameMovedToDisplay(w, from, to), to);
    if (!m_platform.windows->setFrame(window, moved)) return fail(kCouldNotMoveDisplay);
    setLastActionTitle(title(action));
    return true;
}

bool WindowSnapService::perform(WindowSnapAction action, std::optional<TargetWindow> target)
{
    using A = WindowSnapAction;
    setLastError(std::nullopt);
    setLastActionTitle(std::nullopt);

    if (!m_platform.windows->trusted()) {
        qCCritical(lcWindows, "snap refused: Accessibility not trusted");
        return fail(kNotTrusted);
    }
    const std::optional<int64_t> pid = target ? std::optional<int64_t>(target->pid) : targetProcessID();
    if (!pid) return fail(kNothingToMove);
    const auto app = m_platform.applications->application(*pid);
    if (!app) return fail(kNothingToMove);
    if (isIgnored(*app)) return fail(kIgnored);

    switch (action) {
    case A::cascadeApp:
    case A::tileApp: return arrangeApp(*pid, action);
    case A::saveLayout: return saveLayout(*pid, app->bundleID.value_or(QStringLiteral("unknown")));
    case A::restoreLayout: return restoreLayout();
    default: break;
    }

    const std::optional<uint32_t> window = target ? std::optional<uint32_t>(target->window)
                                                  : m_platform.windows->focusedWindow(*pid);
    if (!window) return fail(kNothingToMove);
    const std::optional<QRectF> w = m_platform.windows->frame(*window);
    if (!w) return fail(kNothingToMove);
    const WindowKey key{*window, *pid};

    const auto screen = screenForFrame(*w);
    if (!screen) return fail(kNoScreen);
    const QRectF v = usableVisibleFrame(*screen);
    // An empty area (reservations covering the monitor, or an inset larger
    // than it) must never turn into a window move.
    if (!usable(v)) return fail(kNoScreen);

    A carried = resolveCycle(action, key);
    if (action == A::leftHalf || action == A::rightHalf) {
        if (auto rule = m_preferences.appRule(app->bundleID); rule && rule->preferredAction)
            carried = *rule->preferredAction;
    }

    std::optional<QRectF> newFrame;
    bool removeRestoreEntry = false;
    if (carried == A::restore) {
        auto it = m_restoreFrames.find(key);
        if (it == m_restoreFrames.end()) return fail(kNothingToRestore);
        newFrame = it->second;
        removeRestoreEntry = true;
    } else if (carried == A::unstash) {
        auto it = m_stashFrames.find(key);
        if (it == m_stashFrames.end()) return fail(kNothingStashed);
        // A parked window's centre is usually off every screen, which would
        // send it to the main screen: it goes back to the screen it came from.
        QRectF home = v;
        if (auto origin = screenForFrame(it->second); origin && usable(usableVisibleFrame(*origin)))
            home = usableVisibleFrame(*origin);
        if (!m_platform.windows->setFrame(*window, fitFrameInside(it->second, home))) return fail(kCouldNotUnstash);
        m_stashFrames.erase(key);
        m_parkedFrames.erase(key);
        setLastActionTitle(title(A::unstash));
        return true;
    } else {
        m_restoreFrames.try_emplace(key, *w);
        if (carried == A::nextDisplay || carried == A::previousDisplay)
            return moveToDisplay(carried, *w, *screen, *window);
        if (carried == A::stash) {
            // A window already parked at its stash frame keeps the frame it
            // had before, or "Bring Back" could never return it.
            auto parked = m_parkedFrames.find(key);
            const bool alreadyParked = m_stashFrames.count(key) && parked != m_parkedFrames.end() &&
                                       nearlyEqual(parked->second, *w);
            if (!alreadyParked) m_stashFrames[key] = *w;
        }
        newFrame = targetFrame(carried, v, *w, m_gap);
        if (!newFrame) return fail(kNoFrame);
    }

    QRectF frame = *newFrame;
    if (carried != A::stash) {
        frame = fitFrameInside(frame, v);
        if (m_preferences.pinFrame) frame = avoidPinnedFrame(frame, m_preferences.pinFrame->rect(), v);
    }
    if (!m_platform.windows->setFrame(*window, frame)) {
        const auto now = carried == A::stash ? m_platform.windows->frame(*window) : std::nullopt;
        if (!now || !isParked(*now, frame, v)) return fail(kCouldNotMove);
        frame = *now;
    }
    if (carried == A::stash) m_parkedFrames[key] = frame;
    if (removeRestoreEntry) m_restoreFrames.erase(key);
    setLastActionTitle(title(carried));
    return true;
}

// MARK: whole applications and layouts

QString WindowSnapService::windowTitleOrDefault(uint32_t window)
{
    return m_platform.windows->title(window).value_or(kUntitledWindowTitle);
}

QRectF WindowSnapService::fittedLayoutFrame(const QRectF &frame)
{
    const auto screen = screenForFrame(frame);
    if (!screen) return frame;
    const QRectF v = usableVisibleFrame(*screen);
    return usable(v) ? fitFrameInside(frame, v) : frame;
}

bool WindowSnapService::arrangeApp(int64_t pid, WindowSnapAction action)
{
    const auto ids = m_platform.windows->windows(pid);
    const auto frames = m_platform.windows->frames(ids);
    std::vector<std::pair<uint32_t, QRectF>> windows;
    for (size_t i = 0; i < ids.size() && i < frames.size(); ++i)
        if (frames[i]) windows.emplace_back(ids[i], *frames[i]);
    if (windows.empty()) return fail(kNoWindowsToArrange);
    const auto screen = screenForFrame(windows.front().second);
    if (!screen) return false;
    const QRectF u = usableVisibleFrame(*screen);
    if (!usable(u)) return false;

    std::vector<QRectF> targets;
    if (action == WindowSnapAction::tileApp) {
        targets = gridFrames(static_cast<int>(windows.size()), u, m_gap);
    } else {
        const QRectF &first = windows.front().second;
        const double cw = std::min(first.width(), 0.7 * u.width()), ch = std::min(first.height(), 0.7 * u.height());
        for (size_t i = 0; i < windows.size(); ++i) {
            const double step = 28.0 * static_cast<double>(i);
            targets.push_back(fitFrameInside(QRectF(u.left() + step, u.bottom() - ch - step, cw, ch), u));
        }
    }
    for (size_t i = 0; i < windows.size() && i < targets.size(); ++i)
        m_platform.windows->setFrame(windows[i].first, targets[i]);  // a refusal leaves that window alone
    setLastActionTitle(title(action));
    return true;
}

bool WindowSnapService::saveLayout(int64_t pid, const QString &bundleID)
{
    const auto ids = m_platform.windows->windows(pid);
    const auto frames = m_platform.windows->frames(ids);
    std::vector<WindowLayoutEntry> entries;
    for (size_t i = 0; i < ids.size() && i < frames.size(); ++i) {
        if (!frames[i]) continue;
        entries.push_back(WindowLayoutEntry{bundleID, windowTitleOrDefault(ids[i]), CodableRect(*frames[i])});
    }
    if (entries.empty()) return fail(kNothingToSave);
    m_preferences.savedLayout = std::move(entries);
    emit preferencesChanged();
    persistPreferences();
    setLastActionTitle(title(WindowSnapAction::saveLayout));
    return true;
}

bool WindowSnapService::restoreLayout()
{
    if (m_preferences.savedLayout.empty()) return fail(kNoSavedLayout);
    const auto running = m_platform.applications->all();
    std::set<WindowKey> used;
    for (const auto &entry : m_preferences.savedLayout) {
        auto app = std::find_if(running.begin(), running.end(),
                                [&](const RunningApplication &a) { return a.bundleID == entry.bundleID; });
        if (app == running.end()) continue;
        const auto ids = m_platform.windows->windows(app->pid);
        // Each window takes one entry at most, so same-titled windows each
        // get their own frame back.
        std::optional<uint32_t> chosen, firstUnused;
        for (uint32_t id : ids) {
            if (used.count(WindowKey{id, app->pid})) continue;
            if (!firstUnused) firstUnused = id;
            if (windowTitleOrDefault(id) == entry.title) {
                chosen = id;
                break;
            }
        }
        if (!chosen) chosen = firstUnused;
        if (!chosen) continue;
        used.insert(WindowKey{*chosen, app->pid});
        m_platform.windows->setFrame(*chosen, fittedLayoutFrame(entry.frame.rect()));
    }
    setLastActionTitle(title(WindowSnapAction::restoreLayout));
    return true;
}

std::vector<WindowLayoutEntry> WindowSnapService::captureLayout()
{
    std::vector<WindowLayoutEntry> out;
    if (!m_platform.windows->trusted()) return out;
    for (const auto &app : m_platform.applications->all()) {
        if (!app.regular || !app.bundleID || isIgnored(app)) continue;
        const auto ids = m_platform.windows->windows(app.pid);
        const auto frames = m_platform.windows->frames(ids);
        for (size_t i = 0; i < ids.size() && i < frames.size(); ++i) {
            if (!frames[i] || frames[i]->width() <= 1 || frames[i]->height() <= 1) continue;
            out.push_back(WindowLayoutEntry{*app.bundleID, windowTitleOrDefault(ids[i]), CodableRect(*frames[i])});
        }
    }
    return out;
}

int WindowSnapService::applyLayout(const std::vector<WindowLayoutEntry> &entries)
{
    if (!m_platform.windows->trusted()) return 0;
    const auto running = m_platform.applications->all();
    std::set<QString> handled;
    int moved = 0;
    for (const auto &entry : entries) {
        const QString key = entry.bundleID + QChar(0x1F) + entry.title;
        if (handled.count(key)) continue;
        auto app = std::find_if(running.begin(), running.end(),
                                [&](const RunningApplication &a) { return a.bundleID == entry.bundleID; });
        if (app == running.end()) continue;
        const auto ids = m_platform.windows->windows(app->pid);
        if (ids.empty()) continue;
        uint32_t chosen = ids.front();
        for (uint32_t id : ids) {
            if (windowTitleOrDefault(id) == entry.title) {
                chosen = id;
                break;
            }
        }
        if (m_platform.windows->setFrame(chosen, fittedLayoutFrame(entry.frame.rect()))) {
            ++moved;
            handled.insert(key);
        }
    }
    return moved;
}

void WindowSnapService::toggleIgnoredTargetApp()
{
    const auto app = targetApplication();
    if (!app || !app->bundleID) return;
    const QString name = app->localizedName.value_or(*app->bundleID);
    if (m_preferences.ignoredBundleIDs.contains(*app->bundleID)) {
        removeIgnoredBundleID(*app->bundleID);
        setLastActionTitle(QStringLiteral("Snaps apply to ") + name);
    } else {
        addIgnoredBundleID(*app->bundleID);
        setLastActionTitle(QStringLiteral("Ignoring ") + name);
    }
}

void WindowSnapService::addIgnoredBundleID(const QString &bundleID)
{
    if (m_preferences.ignoredBundleIDs.contains(bundleID)) return;
    m_preferences.ignoredBundleIDs.append(bundleID);
    emit preferencesChanged();
    persistPreferences();
}

void WindowSnapService::removeIgnoredBundleID(const QString &bundleID)
{
    m_preferences.ignoredBundleIDs.removeAll(bundleID);
    emit preferencesChanged();
    persistPreferences();
}

void WindowSnapService::pinFocusedWindow()
{
    const auto pid = targetProcessID();
    const auto window = pid ? m_platform.windows->focusedWindow(*pid) : std::nullopt;
    const auto frame = window ? m_platform.windows->frame(*window) : std::nullopt;
    if (!frame) {
        setLastError(kNoWindowToPin);
        return;
    }
    setPinFrame(*frame);
    setLastActionTitle(QStringLiteral("Pinned frame"));
}

void WindowSnapService::setPinFrame(const std::optional<QRectF> &frame)
{
    m_preferences.pinFrame = frame ? std::optional<CodableRect>(CodableRect(*frame)) : std::nullopt;
    emit preferencesChanged();
    persistPreferences();
}

std::optional<SnapTarget> WindowSnapService::currentTarget()
{
    const auto pid = targetProcessID();
    if (!pid) return std::nullopt;
    const auto app = m_platform.applications->application(*pid);
    if (!app) return std::nullopt;
    SnapTarget target;
    target.appName = app->localizedName.value_or(QStringLiteral("the last app you used"));
    if (m_platform.windows->trusted()) {
        if (auto window = m_platform.windows->focusedWindow(*pid)) target.windowTitle = m_platform.windows->title(*window);
    }
    return target;
}
