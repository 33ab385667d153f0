/*
 * Answers the coordinator's interfaces from fields in memory. A test sets the fields that decide
 * an answer, runs the code under test, then reads the counters, lists and logs. Some callbacks are
 * kept for the test to fire when it likes, as in the selection overlay and the snap palette;
 * others run before the call returns, as in the window chooser, the recording flows and the image
 * opening. Only the capturer takes a lock, so the other doubles belong on one thread. The window,
 * application and screen doubles share process 42 and display 1.
 */
#pragma once
// Doubles for the coordinator's collaborators that can't run here or that a
// later part of the application provides: each records what it was asked.
#include "app/coordinator/AccessibilityOnboarding.h"
#include "app/coordinator/DisplayLayoutCoordinating.h"
#include "app/coordinator/CaptureChoosing.h"
#include "app/coordinator/FileOpenChoosing.h"
#include "app/coordinator/ImageOpening.h"
#include "app/coordinator/ImagePinning.h"
#include "app/coordinator/PermissionsService.h"
#include "app/coordinator/QuickAccessPresenting.h"
#include "app/coordinator/RecordingFlowing.h"
#include "app/coordinator/SelectionOverlaying.h"
#include "app/coordinator/SnapPalettePresenting.h"
#include "app/coordinator/WindowChoosing.h"
#include "app/coordinator/WindowSwitching.h"
#include "capture/ScreenCaptureGate.h"
#include "capture/StillCaptureService.h"
#include "platform/Displays.h"
#include "platform/KeyGrabber.h"
#include "platform/PermissionAlerts.h"
#include "platform/RunningApplications.h"
#include "platform/ScreenAreas.h"
#include "platform/WindowOperations.h"

#include <QImageReader>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

// Keeps the grabs that succeeded and refuses those listed in heldByOthers. Grabbing a pair doesn't
// limit what press can send.
class FakeKeyGrabber : public KeyGrabber {
public:
    bool isAvailable() const override { return true; }
    std::expected<void, KeyGrabError> grab(uint32_t keyCode, uint16_t modifiers) override;
    void ungrab(uint32_t keyCode, uint16_t modifiers) override;
    QHash<QString, uint32_t> layoutKeyCodes() const override;
    // Uses the low byte of the keysym: 0xff0d gives 100 + 13 = 113. The result starts at 100,
    // clear of the 10 to 45 that layoutKeyCodes hands out, but keysyms with the same low byte
    // share a code.
    std::optional<uint32_t> keyCodeForKeysym(uint32_t keysym) const override { return 100 + (keysym & 0xff); }
    QString unmodifiedCharacters(uint32_t) const override { return {}; }
    bool typesOnlyBeyondShift(const QString &character) const override { return altGrCharacters.contains(character); }
    bool superKeyHeldElsewhere() override { return superKeyHeld; }
    bool heldElsewhere(uint32_t keyCode, uint16_t modifiers) override
    {
        // Code and modifiers must both match, so holding a key with one modifier leaves it free
        // with another.
        return std::find(heldByOthers.begin(), heldByOthers.end(), std::pair{keyCode, modifiers}) != heldByOthers.end();
    }
    // Emits the signal without looking in grabs, so a test that cares whether the key was taken
    // has to check the list itself.
    void press(uint32_t keyCode, uint16_t modifiers) { emit pressed(keyCode, modifiers); }

    // Live grabs in the order they were taken; ungrab removes entries, so this is the present
    // state and not a history.
    std::vector<std::pair<uint32_t, uint16_t>> grabs;
    // What the desktop around the program holds: grabs of these are refused.
    std::vector<std::pair<uint32_t, uint16_t>> heldByOthers;
    bool superKeyHeld = false;
    QSet<QString> altGrCharacters;
};

// Captures answer with a pattern image of the asked size, or fail.
class FakeCapturer : public StillCapturing {
public:
    CaptureResult<QImage> captureDisplay(uint32_t displayId) override;
    CaptureResult<QImage> captureArea(const QRectF &rect, uint32_t displayId, double scale) override;
    CaptureResult<QImage> captureWindow(uint32_t windowId) override;
    static QImage patternImage(int width, int height);

    // Held by the three captures while they append to calls and read failWith. A test that touches
    // either while a capture may be running on another thread must take it too.
    std::mutex lock;
    QStringList calls;  // "display 1", "area 10,20 300x200 on 1 @2", "window 7"
    // Applies to all three kinds of capture and stays in force until the test resets it.
    std::optional<StillCaptureError> failWith;
    // The size captureDisplay answers with, whatever display is asked for; area captures follow
    // their rectangle and window captures are 40x30.
    QSize displaySize{64, 48};
};

// One display by default, with pixels and points equal at scale 1. The pointer stays at the
// origin, which lies inside that display, so a test that replaces the list should keep in mind
// where the origin falls.
class FakeDisplays : public DisplayProvider {
public:
    std::vector<DisplayInfo> displays() override { return list; }
    std::optional<QPoint> pointerPixel() override { return QPoint(0, 0); }
    std::vector<DisplayInfo> list = {{1, QStringLiteral("LEFT"), QRect(0, 0, 1920, 1080), QRectF(0, 0, 1920, 1080), 1.0, true}};
};

// Returns answer at once instead of waiting for a person. It isn't checked against the offered
// choices, so a test can get back a choice the alert never offered.
class FakeAlerts : public PermissionAlertPresenting {
public:
    PermissionAlertChoice present(const QString &message, const QString &informativeText,
                                  const std::vector<PermissionAlertChoice> &choices) override;
    PermissionAlertChoice answer = PermissionAlertChoice::cancel;
    QStringList titles;
    QStringList messages;
    // One entry for each alert, at the same index as its title in titles and its text in messages.
    std::vector<std::vector<PermissionAlertChoice>> choices;
};

// Counts the prompts but leaves trusted as it was; a test that plays a user granting access sets
// the field itself.
class FakeTrust : public AccessibilityTrusting {
public:
    bool isTrusted() override { return trusted; }
    void prompt() override { ++prompts; }
    bool trusted = true;
    int prompts = 0;
};

// Asking gives the same answer as checking, so a request never turns a refusal into a grant unless
// the test changes granted in between.
class FakeScreenAccess : public ScreenCaptureAccessProviding {
public:
    bool preflight() override { return granted; }
    bool request() override { return granted; }
    bool granted = true;
};

// Each answer has its own field. The defaults describe a camera that is present but not available,
// which keeps the two camera questions distinct.
class FakePermissionProbe : public PermissionProbe {
public:
    bool screenCaptureAllowed() override { return screen; }
    bool accessibilityTrusted() override { return accessibility; }
    bool microphoneAvailable() override { return microphone; }
    bool cameraAvailable() override { return camera; }
    bool cameraPresent() override { return cameraExists; }
    bool screen = true, accessibility = false, microphone = false, camera = false, cameraExists = true;
};

// Shows nothing and finishes nothing by itself. The test ends the selection by calling onComplete
// or onCancel, which are empty until begin has run.
class FakeSelectionOverlay : public SelectionOverlaying {
public:
    void begin(Completion completion, std::function<void()> cancel) override
    {
        ++begun;
        // A second begin replaces both callbacks, so those of the first can no longer be reached
        // from here.
        onComplete = std::move(completion);
        onCancel = std::move(cancel);
    }
    int begun = 0;
    Completion onComplete;
    std::function<void()> onCancel;
};

// Plays a user who takes the first window at once. Only the title of the presented texts is kept.
class FakeWindowChooser : public WindowChoosing {
public:
    std::vector<ChoosableWindow> listWindows() override { return windows; }
    void present(const QString &title, const QString &, const QString &, const std::vector<ChoosableWindow> &list,
                 std::function<void(const ChoosableWindow &)> completion) override
    {
        presentedTitle = title;
        // The completion runs before present returns. With pick false or an empty list it doesn't
        // run at all, so the caller sees no choice made.
        if (pick && !list.empty()) completion(list.front());
    }
    std::vector<ChoosableWindow> windows;
    bool pick = true;
    QString presentedTitle;
};

// Holds the last shown result until close, so current tells whether a result is up. The count and
// the actions outlive close.
class FakeQuickAccess : public QuickAccessPresenting {
public:
    void show(const StillCaptureResult &result, Action annotate, Action print, Action pin, Action remove) override
    {
        m_current = result;
        // The order is fixed for tests that call by index: 0 annotates, 1 prints, 2 pins and 3
        // removes. Each show replaces the whole list.
        actions = {annotate, print, pin, remove};
        ++shown;
    }
    void close() override { m_current.reset(); }
    std::optional<StillCaptureResult> current() const override { return m_current; }
    std::vector<Action> actions;
    int shown = 0;

private:
    std::optional<StillCaptureResult> m_current;
};

class FakePinning : public ImagePinning {
public:
    // Keeps the size and the scale but not the pixels, so two different pictures of equal size
    // look the same here.
    void pin(const QImage &image, double scale) override { pinned.push_back({image.size(), scale}); }
    std::vector<std::pair<QSize, double>> pinned;
};

// The palette counts as shown from show until hide. Calling choice doesn't hide it; that is left
// to the code under test.
class FakeSnapPalette : public SnapPalettePresenting {
public:
    bool isShown() const override { return shown; }
    void show(std::function<void(WindowSnapAction)> c) override
    {
        shown = true;
        choice = std::move(c);
    }
    // Leaves choice in place, so a test can still call it after the palette is hidden.
    void hide() override { shown = false; }
    bool shown = false;
    std::function<void(WindowSnapAction)> choice;
};

// Writes the calls to log in order, so a test can check their sequence as well as their number.
class FakeSwitcher : public WindowSwitching {
public:
    bool isEnabled() const override { return enabled; }
    bool isPresented() const override { return presented; }
    // A session and a visible switcher are the same thing here; the two can't be set apart.
    bool hasSession() const override { return presented; }
    void present(const std::optional<QString> &id) override
    {
        presented = true;
        // A call without an id is logged as "present -", which keeps it apart from one that names
        // a window.
        log << QStringLiteral("present ") + id.value_or(QStringLiteral("-"));
    }
    // Only logs: unlike present, it leaves presented unchanged.
    void presentOrAdvance() override { log << QStringLiteral("advance"); }
    void dismiss(bool notify) override
    {
        presented = false;
        log << (notify ? QStringLiteral("dismiss notify") : QStringLiteral("dismiss"));
    }
    void releaseThumbnails() override { log << QStringLiteral("release thumbnails"); }
    void startExtraShortcuts() override { log << QStringLiteral("start shortcuts"); }
    void stopExtraShortcuts() override { log << QStringLiteral("stop shortcuts"); }
    void stopDockPeek() override { log << QStringLiteral("stop dock peek"); }
    bool enabled = true;
    bool presented = false;
    QStringList log;
};

// Logs the requests without acting on them: starting doesn't set active and stopping doesn't clear
// it. The test sets both state fields.
class FakeRecordingFlows : public RecordingFlowing {
public:
    bool isRecordingPrepPending() const override { return prepPending; }
    bool isActive() const override { return active; }
    void startRecording() override { log << QStringLiteral("start"); }
    void stopRecording(std::function<void()> done) override
    {
        log << QStringLiteral("stop");
        // Runs before stopRecording returns, so work that waits for the end of a recording follows
        // in the same call. An empty callback is allowed.
        if (done) done();
    }
    void cancelRecordingPrep() override { log << QStringLiteral("cancel prep"); }
    bool prepPending = false;
    bool active = false;
    QStringList log;
};

// Without a value in answer, choose returns no choice, and the request is counted all the same.
class FakeCaptureChooser : public CaptureChoosing {
public:
    std::optional<CaptureChoice> choose() override
    {
        ++asked;
        return answer;
    }
    std::optional<CaptureChoice> answer;
    int asked = 0;
};

class FakeImageOpening : public ImageOpening {
public:
    // Opens at once whatever Qt can read.
    void openImageEditor(const QString &path, PublishedState &, std::function<void(const HistoryItem &)>,
                         std::function<void(bool)> done) override
    {
        // The reader looks at the file, not just its name, so a missing or unreadable one leaves
        // opened alone and reports false through done. The history callback is never called.
        const bool readable = QImageReader(path).canRead();
        if (readable) opened << path;
        if (done) done(readable);
    }
    void closeImageEditor() override { ++closed; }
    int closed = 0;
    bool printImage(const QImage &image, const QString &jobTitle) override
    {
        // A picture 640 wide printed as "Shot" is logged as "Shot 640". Printing always reports
        // success.
        printed << jobTitle + QStringLiteral(" ") + QString::number(image.width());
        return true;
    }
    QStringList opened;
    QStringList printed;
};

// The open dialog: answers with `answer` (none = cancelled) and keeps what
// it was asked to show.
class FakeFileChooser : public FileOpenChoosing {
public:
    std::optional<QString> chooseFile(const OpenPanelRequest &request) override
    {
        requests.push_back(request);
        return answer;
    }
    std::optional<QString> answer;
    std::vector<OpenPanelRequest> requests;
};

// Counts the calls and does nothing else; no layout is read or put back.
class FakeMonitor : public DisplayLayoutCoordinating {
public:
    void start() override { ++starts; }
    void rememberNow() override { ++remembered; }
    int starts = 0;
    int remembered = 0;
};

// One screen of 1920 by 1080 points and one window of process 42 that moves
// wherever it is asked to.
class FakeWindowOperations : public WindowOperations {
public:
    bool trusted() override { return true; }
    // Process 42 owns window 7; other processes have an empty list, and focusedWindow gives them
    // no window.
    std::vector<uint32_t> windows(int64_t pid) override { return pid == 42 ? std::vector<uint32_t>{7} : std::vector<uint32_t>{}; }
    std::optional<uint32_t> focusedWindow(int64_t pid) override { return pid == 42 ? std::optional<uint32_t>(7) : std::nullopt; }
    std::optional<QRectF> frame(uint32_t window) override { return window == 7 ? std::optional<QRectF>(current) : std::nullopt; }
    bool setFrame(uint32_t window, const QRectF &f) override
    {
        // Another window is refused before anything changes, so moves lists successful moves only.
        if (window != 7) return false;
        // Updated so that a later frame call reports the new place, as code that reads a frame
        // back after moving it expects.
        current = f;
        moves.push_back(f);
        return true;
    }
    // The point is ignored: window 7 is found even where current doesn't reach.
    std::optional<TargetWindow> windowAtPoint(const QPointF &) override { return TargetWindow{7, 42}; }
    bool pressButton(uint32_t, const QString &) override { return false; }
    std::optional<QString> title(uint32_t) override { return QStringLiteral("Window"); }
    QRectF current{300, 200, 800, 600};
    std::vector<QRectF> moves;
};

// One application, which is both in front and the whole list. It has process id 42, so it pairs
// with the window in FakeWindowOperations.
class FakeApplications : public RunningApplications {
public:
    std::optional<RunningApplication> frontmost() override { return app; }
    std::vector<RunningApplication> all() override { return {app}; }
    std::optional<RunningApplication> application(int64_t pid) override
    {
        return pid == 42 ? std::optional<RunningApplication>(app) : std::nullopt;
    }
    bool isOwn(const RunningApplication &) override { return false; }
    // The handlers are dropped, so no activation or termination is ever reported.
    void setHandlers(ActivationHandler, TerminationHandler) override {}
    RunningApplication app{42, QStringLiteral("TestApp"), QStringLiteral("Test App"), true};
};

// One screen with the id and size of the default in FakeDisplays, so code that uses both gets one
// consistent picture.
class FakeScreenAreas : public ScreenAreaProvider {
public:
    std::vector<ScreenArea> screens() override { return {{1, QRectF(0, 0, 1920, 1080), QRectF(0, 0, 1920, 1080), true}}; }
};
