/*
 * Turns requests made on the GUI thread into jobs for one worker thread and brings their results
 * back. Each job runs against the state in Shared; its result then returns through a queued call
 * that updates the memory, runs the matching publisher and signals the end. The GUI thread owns
 * the preferences, and the worker sees only the copy in Shared, so a change to them has to pass
 * through persistPreferences or shareSettings to reach later operations. Changes made by an
 * operation travel the other way, as edits that wait in Shared until its outcome is published.
 */
#include "windows/WindowSnapService.h"

#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/SettingsStore.h"
#include "windows/SerialWorker.h"

#include <QPointer>
#include <any>
#include <atomic>
#include <cmath>
#include <deque>
#include <mutex>

namespace {

// Keeps the gap within 0 to 64: -5 gives 0, 12 stays 12 and 80 gives 64. NaN needs its own test
// because it compares false with everything and would pass through std::min.
double clampedGap(double value)
{
    if (std::isnan(value) || value < 0) return 0;
    return std::min(value, 64.0);
}

}  // namespace

// What the GUI thread and the worker share. The mutex is only ever held to
// copy settings in or out, never while a window is read or moved.
struct WindowSnapService::Shared {
    using Edit = std::function<void(WindowSnapPreferences &)>;

    std::mutex mutex;
    // Guarded by the mutex: the GUI thread replaces it in shareSettings, and the worker changes it
    // through edit().
    SnapSettings settings;
    // Changes to the record that operations made (a saved layout, a pin) and
    // the GUI thread has not published yet: the next operation already sees
    // them, and a record shared meanwhile from the GUI thread keeps them.
    std::deque<Edit> unpublished;
    // Atomic rather than guarded, since the engine polls it in the middle of an operation while
    // the destructor sets it from the GUI thread.
    std::atomic<bool> stopping{false};
    // Used on the worker thread only.
    std::unique_ptr<WindowSnapEngine> engine;

    // Returns a copy, so an operation keeps one consistent set of settings even if the user
    // changes them while it runs.
    SnapSettings snapshot()
    {
        std::lock_guard lock(mutex);
        return settings;
    }
    // Applying and queueing happen under one lock. Were they split, shareSettings could run in
    // between, overwrite the settings and find no edit to replay.
    void edit(Edit change)
    {
        std::lock_guard lock(mutex);
        change(settings.preferences);
        unpublished.push_back(std::move(change));
    }
    // The outcome's changes to the record, as the worker hands them over.
    void keepEdits(const SnapOutcome &o)
    {
        // Adds one edit per field that is set, the layout before the pin. publishOutcome takes
        // them back by the same count and order, so the two must stay in step.
        if (o.savedLayout) edit([layout = *o.savedLayout](WindowSnapPreferences &p) { p.savedLayout = layout; });
        if (o.pinFrame) edit([frame = *o.pinFrame](WindowSnapPreferences &p) { p.pinFrame = CodableRect(frame); });
    }
    Edit takeEdit()
    {
        std::lock_guard lock(mutex);
        // An edit that does nothing lets the caller invoke the result without a check.
        if (unpublished.empty()) return [](WindowSnapPreferences &) {};
        Edit e = std::move(unpublished.front());
        unpublished.pop_front();
        return e;
    }
};

WindowSnapService::Platform WindowSnapService::x11Platform()
{
    return Platform{platform::windowOperations(), platform::runningApplications(), platform::screenAreas(),
                    std::make_shared<SettingsStore>()};
}

WindowSnapService::WindowSnapService(Platform platform, std::optional<WindowSnapPreferences> preferences,
                                     QObject *parent)
    : QObject(parent), m_platform(std::move(platform)), m_shared(std::make_shared<Shared>())
{
    // A record passed in is used as it is and not saved. Only m_gap is clamped: a record with gap
    // 100 keeps 100, while snaps use 64.
    m_preferences = preferences ? *preferences : WindowSnapPreferences::load(*m_platform.settings);
    m_gap = clampedGap(m_preferences.gap);
    // A plain pointer on purpose: Shared owns the engine, so a shared_ptr held in the engine's
    // callback would form a cycle and neither would be freed.
    Shared *shared = m_shared.get();
    m_shared->engine = std::make_unique<WindowSnapEngine>(m_platform.windows, m_platform.applications,
                                                          m_platform.screens, [shared] { return shared->stopping.load(); });
    // The settings have to be in place before the first job can run, and the worker has to exist
    // before the handlers below are set, because forgetProcess posts to it.
    shareSettings();
    m_worker = std::make_unique<SerialWorker>();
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

WindowSnapService::~WindowSnapService()
{
    // The QPointer in the handlers turns null only in QObject's own destructor, which is too late
    // to protect the members destroyed before it. Removing the handlers first keeps them from
    // posting to a worker that is gone.
    m_platform.applications->setHandlers({}, {});
    // Set before the worker is joined, so a running operation can end early instead of holding up
    // the destructor for all its remaining windows.
    m_shared->stopping = true;
    m_worker.reset();
}

void WindowSnapService::shareSettings()
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->settings = SnapSettings{m_preferences, m_gap, m_lastExternalPID};
    // Replays what operations changed but the GUI thread has not published. If a layout was just
    // saved on the worker and the user now edits a rule, m_preferences still holds the old layout;
    // without the replay, the next operation would read that one.
    for (const auto &edit : m_shared->unpublished) edit(m_shared->settings.preferences);
}

template <typename Work, typename Publish>
void WindowSnapService::enqueue(Work work, Publish publish)
{
    using Result = std::invoke_result_t<Work, Shared &>;
    // Counted at once, so isBusy() holds from the moment of the request. The count drops after the
    // publisher has run: inside `done` the operation still counts as pending, in
    // operationFinished() it no longer does.
    ++m_pending;
    // The callers' completions stay on this thread: results come back in the
    // order the operations were queued, and each takes the oldest.
    m_publishers.push_back([publish](const std::any &result) { publish(std::any_cast<const Result &>(result)); });
    std::shared_ptr<Shared> shared = m_shared;
    // The worker is joined before this object goes, so it may post to it;
    // what it posted and was not yet handled is dropped with the object.
    m_worker->post([this, shared, work] {
        // The result travels as std::any, and the publisher casts it back to the exact type `work`
        // returned. This relies on the strict first-in, first-out pairing: a publisher that met
        // another operation's result could throw on the cast.
        std::any result = work(*shared);
        // Copied on the worker, between two jobs. The GUI thread must not read the engine's maps
        // itself, as the next operation may already be changing them.
        SnapMemory memory = shared->engine->memory();
        QMetaObject::invokeMethod(
            this,
            [this, result = std::move(result), memory = std::move(memory)] {
                // Updated before the publisher runs, so `done` already sees the new memory.
                m_memory = memory;
                const auto oldest = std::move(m_publishers.front());
                m_publishers.pop_front();
                oldest(result);
                --m_pending;
                emit operationFinished();
            },
            Qt::QueuedConnection);
    });
}

void WindowSnapService::publishOutcome(const SnapOutcome &outcome, bool clearFirst)
{
    // Snaps clear both texts first, so a success leaves no old error behind. Pinning passes false
    // and keeps the earlier texts unless its outcome brings new ones.
    if (clearFirst) {
        setLastError(std::nullopt);
        setLastActionTitle(std::nullopt);
    }
    if (outcome.savedLayout || outcome.pinFrame) {
        // The edit is applied to the record as it is now, not as it was when the operation
        // started, so other fields changed in the meantime survive.
        if (outcome.savedLayout) m_shared->takeEdit()(m_preferences);
        if (outcome.pinFrame) m_shared->takeEdit()(m_preferences);
        emit preferencesChanged();
        persistPreferences();
    }
    if (outcome.error) setLastError(outcome.error);
    if (outcome.actionTitle) setLastActionTitle(outcome.actionTitle);
    // What the Windows page shows, in the log too: a snap made by command
    // URL or hot key is otherwise seen only there.
    if (outcome.error) qCInfo(lcWindows, "window action failed: %s", qUtf8Printable(*outcome.error));
    else if (outcome.actionTitle) qCInfo(lcWindows, "window action done: %s", qUtf8Printable(*outcome.actionTitle));
}

void WindowSnapService::perform(WindowSnapAction action, std::optional<TargetWindow> target,
                                std::function<void(bool ok)> done)
{
    performOn(action, target, std::nullopt, std::move(done));
}

void WindowSnapService::performDrop(WindowSnapAction action, std::optional<TargetWindow> target, QPointF at,
                                    std::function<void(bool ok)> done)
{
    performOn(action, target, at, std::move(done));
}

void WindowSnapService::performOn(WindowSnapAction action, std::optional<TargetWindow> target,
                                  std::optional<QPointF> dropAt, std::function<void(bool ok)> done)
{
    enqueue(
        [action, target, dropAt](Shared &s) {
            SnapOutcome o = s.engine->perform(action, target, s.snapshot(), dropAt);
            // Done on the worker before the job ends, so the next job in the queue already sees a
            // saved layout or pin, even if the GUI thread has not handled this outcome yet.
            s.keepEdits(o);
            return o;
        },
        [this, done](const SnapOutcome &o) {
            // Comes before `done`, which can then read the error or title of this very operation.
            publishOutcome(o, true);
            if (done) done(o.ok);
        });
}

void WindowSnapService::applyLayout(const std::vector<WindowLayoutEntry> &entries, std::function<void(int moved)> done)
{
    // Hands back only the count; no error or action title is published for it.
    enqueue([entries](Shared &s) { return s.engine->applyLayout(entries); },
            [done](int moved) {
                if (done) done(moved);
            });
}

void WindowSnapService::captureLayout(std::function<void(const std::vector<WindowLayoutEntry> &)> done)
{
    enqueue([](Shared &s) { return s.engine->captureLayout(s.snapshot()); },
            [done](const std::vector<WindowLayoutEntry> &entries) {
                if (done) done(entries);
            });
}

void WindowSnapService::pinFocusedWindow(std::function<void(bool ok)> done)
{
    enqueue(
        [](Shared &s) {
            SnapOutcome o = s.engine->pinFocusedWindow(s.snapshot());
            s.keepEdits(o);
            return o;
        },
        [this, done](const SnapOutcome &o) {
            publishOutcome(o, false);
            if (done) done(o.ok);
        });
}

void WindowSnapService::forgetProcess(int64_t pid)
{
    enqueue(
        [pid](Shared &s) {
            s.engine->forgetProcess(pid);
            // A value is returned only because enqueue needs a result to carry; the publisher
            // ignores it.
            return true;
        },
        [](bool) {});
}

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

// Reaches the operations but not the stored record, and does not clamp. With a record gap of 8,
// setGap(20) lasts until the next persistPreferences, which sets it back to 8.
void WindowSnapService::setGap(double gap)
{
    if (m_gap == gap) return;
    m_gap = gap;
    shareSettings();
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
    // Needed even after setGap, which returns early and shares nothing when the gap is unchanged,
    // although other fields may have changed.
    shareSettings();
    m_preferences.save(*m_platform.settings);
}

void WindowSnapService::updateGap(double value)
{
    // Clamped in the record too, so 100 is stored as 64.
    m_preferences.gap = clampedGap(value);
    emit preferencesChanged();
    persistPreferences();
}

// MARK: target

std::optional<int64_t> WindowSnapService::targetProcessID()
{
    auto front = m_platform.applications->frontmost();
    // With one of this program's own windows in front, the target stays the last other application
    // that was active.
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
    // Ignoring our own activation is what keeps the previous application as the target while the
    // user clicks in this program's window.
    if (app.pid < 1 || m_platform.applications->isOwn(app)) return;
    if (!m_platform.applications->application(app.pid)) return;  // already gone
    m_lastExternalPID = app.pid;
    // Only the process is updated, without copying the whole record. Operations queued but not yet
    // started use the new value, as they take their snapshot when they run.
    std::lock_guard lock(m_shared->mutex);
    m_shared->settings.lastExternalPID = m_lastExternalPID;
}

std::optional<ScreenArea> WindowSnapService::screenForFrame(const QRectF &frame)
{
    // The leading :: selects the free function, which this method's own name would otherwise hide.
    return ::screenForFrame(m_platform.screens->screens(), frame);
}

void WindowSnapService::toggleIgnoredTargetApp()
{
    const auto app = targetApplication();
    // The ignore list is keyed by bundle identifier, so an application without one cannot be
    // toggled.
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
    // A duplicate changes nothing, so it neither signals nor writes the store.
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

void WindowSnapService::setPinFrame(const std::optional<QRectF> &frame)
{
    // No frame clears the pin.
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
    // Runs on the calling thread, not the worker. If windows may not be read or none has the
    // focus, the target still carries the application's name, just without a title.
    if (m_platform.windows->trusted()) {
        if (auto window = m_platform.windows->focusedWindow(*pid)) target.windowTitle = m_platform.windows->title(*window);
    }
    return target;
}
