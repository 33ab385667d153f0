/*
 * Plain in-memory implementations of the service interfaces the controller takes, together with a
 * rig that wires them to a real controller. Window lists and pictures wait until a test calls the
 * stored callbacks, while actions and the keyboard grab answer inside the call unless answerAtOnce
 * is cleared, and desktop state is always answered inside the call. What the controller asked for
 * is kept in public fields that tests read or preset. A usual run sets the held modifiers,
 * presents, answers the list, then spins the event loop until the panel is exposed.
 */
#pragma once
// Stand-ins for the desktop behind the switcher controller: each holds its
// answers until the test releases them, so the order of arrivals (a late
// list, a picture after the panel) is the test's to choose.
#include "platform/KeyboardGrab.h"
#include "switcher/SwitcherController.h"
#include "switcher/SwitcherPanel.h"
#include "switcher/WindowPeekServices.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStringList>
#include <QWidget>

#include <deque>
#include <memory>

class FakeWindowSource : public WindowPeekWindowSource {
public:
    void listWindows(bool, const QStringList &, QObject *, ListDone done) override { pending.push_back(done); }
    // Answers the oldest request still open with `list`.
    void answer(const std::vector<WindowPeekEntry> &list)
    {
        // Needs a request still open, so present first. The callback leaves the queue before it
        // runs, so a new listWindows call made from inside it is appended without disturbing this
        // one.
        auto done = pending.front();
        pending.pop_front();
        done(list);
    }
    std::deque<ListDone> pending;
};

class FakePictureSource : public WindowPeekPictureSource {
public:
    void captureThumbnails(const std::vector<uint32_t> &ids, int maxConcurrent, const QSizeF &, QObject *,
                           ImageReady onImage, PicturesDone done) override
    {
        // Every request is kept, but only the newest pair of callbacks: a second capture replaces
        // them, and a test that wants to deliver late pictures for the first must copy onImage
        // beforehand.
        requests.push_back(ids);
        concurrency = maxConcurrent;
        this->onImage = onImage;
        this->done = done;
    }
    void loadIcons(const std::vector<WindowPeekEntry> &, QObject *, std::function<void()> done) override
    {
        ++iconRequests;
        // Finishes inside the call, and appIcon gives a null image, so a showing here runs without
        // any icons.
        if (done) done();
    }
    QImage appIcon(const WindowPeekEntry &) const override { return {}; }
    std::vector<std::vector<uint32_t>> requests;
    int iconRequests = 0;
    int concurrency = 0;
    ImageReady onImage;
    PicturesDone done;
};

class FakeActionSink : public WindowPeekActionSink {
public:
    void perform(WindowPeekEntryAction action, const WindowPeekEntry &entry, uint32_t time, QObject *,
                 std::function<void(bool)> done) override
    {
        // Recorded before the answer, so code run by the callback already finds the call in the
        // list.
        calls.push_back({action, entry, time});
        if (done) {
            // With answerAtOnce off, succeed plays no part: the test calls the stored callback
            // with the result it wants.
            if (answerAtOnce) done(succeed);
            else pendingDone.push_back(done);
        }
    }
    void applyPlacements(const std::vector<WindowPeekArrangePlacement> &placements,
                         const std::vector<WindowPeekEntry> &, QObject *, std::function<void(int)> done) override
    {
        placed = placements;
        // A negative movedCount reports every placement as moved. Three placements give 3 by
        // default, but 1 when movedCount is 1.
        done(movedCount < 0 ? static_cast<int>(placements.size()) : movedCount);
    }
    struct Call {
        WindowPeekEntryAction action;
        WindowPeekEntry entry;
        uint32_t time;
    };
    std::vector<Call> calls;
    bool succeed = true;
    bool answerAtOnce = true;
    std::vector<std::function<void(bool)>> pendingDone;
    std::vector<WindowPeekArrangePlacement> placed;
    int movedCount = -1;
};

class FakeDesktopState : public WindowPeekDesktopState {
public:
    FakeDesktopState()
    {
        ScreenArea screen;
        screen.id = 1;
        screen.frame = QRectF(0, 0, 1280, 800);
        // The bottom 30 units of the 800 high screen are left out of the visible area, so the two
        // rectangles can be told apart.
        screen.visibleFrame = QRectF(0, 0, 1280, 770);
        screen.isPrimary = true;
        moment.screens = {screen};
        moment.pointer = QPointF(100, 100);
        moment.space = CoordinateSpace(800, 1.0);
    }
    // Answers before returning, with the moment as it stands now; change it before the controller
    // asks.
    void read(QObject *, std::function<void(WindowPeekDesktopMoment)> done) override { done(moment); }
    bool accessibilityTrusted() override { return trusted; }
    WindowPeekDesktopMoment moment;
    bool trusted = true;
};

class FakeKeyboardGrab : public KeyboardGrab {
public:
    bool isAvailable() const override { return true; }
    void begin() override
    {
        // Set before the signal, so a slot that asks isActive gets true. It also turns true when
        // the answer is held back, so it means asked for, not granted.
        active = true;
        ++begins;
        if (answerAtOnce) emit started();
    }
    void end() override { active = false; }
    bool isActive() const override { return active; }
    uint32_t heldModifiers() override { return held; }

    void setHeld(uint32_t modifiers)
    {
        // Stored first, so a slot that calls heldModifiers sees the same mask the signal carries.
        held = modifiers;
        emit modifiersChanged(modifiers);
    }
    // A press of a key whose xkb name and unmodified character are given.
    void press(const QString &keyName, const QString &character = {}, uint32_t modifiers = 0, int64_t time = 1000)
    {
        // Both texts get the same character whatever the modifiers, and every press carries time
        // 1000 unless the test passes another.
        GrabbedKeyEvent event;
        event.keyName = keyName;
        event.unmodifiedText = character;
        event.text = character;
        event.modifiers = modifiers;
        event.timeMs = time;
        emit keyEvent(event);
    }
    bool active = false;
    int begins = 0;
    // False: the grab stays asked for until the test answers (started or refused).
    bool answerAtOnce = true;
    uint32_t held = 0;
};

inline WindowPeekEntry peekEntry(int32_t pid, uint32_t window, const QString &owner, const QString &title)
{
    WindowPeekEntry e;
    e.id = WindowPeekEntry::makeID(pid, window);
    e.windowID = window;
    e.ownerPID = pid;
    e.ownerName = owner;
    e.title = title;
    // The left edge follows the window number: window 101 starts at 201 and window 102 at 202, so
    // entries overlap heavily but no two numbers share a frame.
    e.bounds = QRectF(100 + window, 100, 400, 300);
    return e;
}

// A controller over the fakes, with preferences the test may change.
struct SwitcherRig {
    FakeWindowSource windows;
    FakePictureSource pictures;
    FakeActionSink actions;
    FakeDesktopState desktop;
    FakeKeyboardGrab keyboard;
    WindowPeekPreferences prefs = WindowPeekPreferences::defaults();
    QStringList notices;
    // Declared after the fakes so that it is destroyed before them, since it is given bare
    // pointers to them.
    std::unique_ptr<WindowPeekController> controller;

    SwitcherRig()
    {
        prefs.groupByApp = false;
        controller = std::make_unique<WindowPeekController>(
            WindowPeekController::Services{&windows, &pictures, &actions, &desktop, &keyboard});
        // Reads prefs through the rig at each call, so a test can change them after construction.
        // The rig must stay at its address while the controller lives.
        controller->preferences = [this] { return prefs; };
        controller->onArrangeApplied = [this](const QString &text) { notices << text; };
    }
    // Presents with Alt held (as Alt+Tab does) and answers with `list`.
    void presentHeld(const std::vector<WindowPeekEntry> &list)
    {
        // Must come before present, which takes the grab according to what is held. The field is
        // set directly, so no modifiersChanged is emitted.
        keyboard.held = 2;
        controller->present();
        windows.answer(list);
        untilOnScreen();
    }
    // The panel put on screen, as the display server does a moment after it
    // is shown (pictures and icons are asked for only then), and whatever
    // that set off handled.
    void untilOnScreen()
    {
        // The panel is fetched anew on each pass because handling events may remove it, which also
        // ends the loop. Each pass handles events for at most about 5 ms.
        while (controller->panel() && !controller->panel()->wasExposed())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();
    }
    static int openPanels()
    {
        // Widgets given to deleteLater can outlive processEvents, so they are deleted here before
        // counting. The count covers the whole application, not one rig.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("vellumark.windowPeek") && w->isVisible()) ++n;
        return n;
    }
};

inline std::vector<WindowPeekEntry> fiveWindows()
{
    return {peekEntry(11, 101, QStringLiteral("Editor"), QStringLiteral("notes.txt")),
            peekEntry(12, 102, QStringLiteral("Viewer"), QStringLiteral("photo.png")),
            peekEntry(13, 103, QStringLiteral("Terminal"), QStringLiteral("build")),
            peekEntry(14, 104, QStringLiteral("Browser"), QStringLiteral("news")),
            peekEntry(15, 105, QStringLiteral("Mail"), QStringLiteral("inbox"))};
}
