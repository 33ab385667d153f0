#include "common/GuiStallProbe.h"
#include "common/StateWait.h"
#include "platform/InputEvents.h"
#include "platform/x11/X11Keymap.h"
#include "platform/x11/XConnection.h"

#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Input as a user makes it, through XTest on a connection of its own.
struct FakeUser {
    XConnection conn;
    X11Keymap keymap{conn.get()};

    void send(uint8_t type, uint8_t detail, int16_t x = 0, int16_t y = 0)
    {
        xcb_test_fake_input(conn, type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? conn.root() : XCB_NONE, x, y, 0);
        xcb_flush(conn);
    }
    // Waits until the server has made everything sent so far into input.
    void sync() { XReply<xcb_get_input_focus_reply_t> r(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr)); }
    void moveTo(int x, int y) { send(XCB_MOTION_NOTIFY, 0, static_cast<int16_t>(x), static_cast<int16_t>(y)); }
    void button(int n, bool down) { send(down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, static_cast<uint8_t>(n)); }
    void key(xkb_keysym_t sym, bool down)
    {
        send(down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, static_cast<uint8_t>(keymap.keyCodeForKeysym(sym).value_or(0)));
    }
};

struct Recorder {
    std::vector<GlobalPointerEvent> pointer;
    std::vector<GlobalKeyEvent> keys;
    explicit Recorder(GlobalInputMonitor &m)
    {
        QObject::connect(&m, &GlobalInputMonitor::pointerEvent, [this](const GlobalPointerEvent &e) { pointer.push_back(e); });
        QObject::connect(&m, &GlobalInputMonitor::keyEvent, [this](const GlobalKeyEvent &e) { keys.push_back(e); });
    }
};

bool pumpUntil(const std::function<bool()> &done, int ms = statewait::untilItHolds()) { return GuiStallProbe::runUntil(done, ms); }

}  // namespace

TEST(GlobalInputMonitor, SeesMotionAndClicksWithPositionButtonsAndModifiers)
{
    auto monitor = makeGlobalInputMonitor();
    ASSERT_TRUE(monitor->start());
    Recorder seen(*monitor);
    FakeUser user;
    ASSERT_TRUE(user.keymap.ok());

    user.moveTo(300, 200);
    ASSERT_TRUE(pumpUntil([&] { return !seen.pointer.empty() && seen.pointer.back().pixel == QPoint(300, 200); }));
    EXPECT_EQ(seen.pointer.back().kind, GlobalPointerEvent::Kind::motion);
    EXPECT_EQ(monitor->pointerPixel(), QPoint(300, 200));

    // A drag with Ctrl+Alt held, ending on the second monitor, at a
    // person's pace: each step is seen before the next one is made.
    auto sawKind = [&](GlobalPointerEvent::Kind kind) {
        for (const auto &e : seen.pointer)
            if (e.kind == kind) return true;
        return false;
    };
    user.key(XKB_KEY_Control_L, true);
    user.key(XKB_KEY_Alt_L, true);
    ASSERT_TRUE(pumpUntil([&] { return seen.keys.size() >= 2; }));
    user.button(1, true);
    ASSERT_TRUE(pumpUntil([&] { return sawKind(GlobalPointerEvent::Kind::press); }));
    user.moveTo(2500, 600);
    ASSERT_TRUE(pumpUntil([&] { return seen.pointer.back().pixel == QPoint(2500, 600); }));
    EXPECT_TRUE(seen.pointer.back().buttons & (1u << 1)) << "motion during the drag carries the held button";
    user.button(1, false);
    user.key(XKB_KEY_Alt_L, false);
    user.key(XKB_KEY_Control_L, false);
    ASSERT_TRUE(pumpUntil([&] { return sawKind(GlobalPointerEvent::Kind::release); }));
    // The next test starts from a keyboard with nothing held.
    ASSERT_TRUE(pumpUntil([&] {
        return std::count_if(seen.keys.begin(), seen.keys.end(), [](const GlobalKeyEvent &k) { return !k.press; }) >= 2;
    }));
    const GlobalPointerEvent *press = nullptr, *release = nullptr;
    for (const auto &e : seen.pointer) {
        if (e.kind == GlobalPointerEvent::Kind::press && !press) press = &e;
        if (e.kind == GlobalPointerEvent::Kind::release) release = &e;
    }
    ASSERT_TRUE(press && release);
    EXPECT_EQ(press->button, 1);
    EXPECT_EQ(press->pixel, QPoint(300, 200));
    EXPECT_TRUE(press->buttons & (1u << 1));
    EXPECT_EQ(release->pixel, QPoint(2500, 600));
    EXPECT_FALSE(release->buttons & (1u << 1));
    EXPECT_EQ(press->modifiers, InputModifier::control | InputModifier::option);
}

TEST(GlobalInputMonitor, KeysAreNamedAndTypedWithoutBeingTakenAway)
{
    auto monitor = makeGlobalInputMonitor();
    ASSERT_TRUE(monitor->start());
    Recorder seen(*monitor);
    FakeUser user;

    user.key(XKB_KEY_Shift_L, true);
    user.key(XKB_KEY_a, true);
    user.key(XKB_KEY_a, true);  // held: the server repeats the press
    user.key(XKB_KEY_a, false);
    user.key(XKB_KEY_Shift_L, false);
    user.key(XKB_KEY_Return, true);
    user.key(XKB_KEY_Return, false);
    ASSERT_TRUE(pumpUntil([&] { return seen.keys.size() >= 7; }));

    std::vector<GlobalKeyEvent> presses;
    for (const auto &k : seen.keys)
        if (k.press && k.keyName != QLatin1String("Shift_L")) presses.push_back(k);
    ASSERT_EQ(presses.size(), 3u);
    EXPECT_EQ(presses[0].keyName, QLatin1String("a"));
    EXPECT_EQ(presses[0].text, QLatin1String("A"));
    EXPECT_EQ(presses[0].modifiers, InputModifier::shift);
    EXPECT_FALSE(presses[0].isRepeat);
    EXPECT_TRUE(presses[1].isRepeat);
    EXPECT_EQ(presses[2].keyName, QLatin1String("Return"));
    EXPECT_TRUE(presses[2].text.isEmpty());
    EXPECT_EQ(presses[2].modifiers, 0u);
}

TEST(GlobalInputMonitor, StoppedMonitorIsSilent)
{
    auto monitor = makeGlobalInputMonitor();
    ASSERT_TRUE(monitor->start());
    Recorder seen(*monitor);
    FakeUser user;
    // Input the server makes before it has taken in the stop (it serves the
    // user's connection alone meanwhile), and input after.
    xcb_grab_server(user.conn);
    user.sync();
    monitor->stop();
    EXPECT_FALSE(monitor->isRunning());
    user.moveTo(10, 10);
    user.key(XKB_KEY_b, true);
    user.key(XKB_KEY_b, false);
    xcb_ungrab_server(user.conn);
    user.sync();
    user.moveTo(20, 20);
    user.key(XKB_KEY_c, true);
    user.key(XKB_KEY_c, false);
    user.sync();
    // It starts again after a stop; what it reports from then on comes after
    // anything it would have passed on from before (the server keeps order).
    ASSERT_TRUE(monitor->start());
    user.moveTo(40, 40);
    ASSERT_TRUE(pumpUntil([&] { return !seen.pointer.empty() && seen.pointer.back().pixel == QPoint(40, 40); }));
    for (const auto &e : seen.pointer) EXPECT_EQ(e.pixel, QPoint(40, 40)) << "reported while stopped";
    EXPECT_TRUE(seen.keys.empty()) << "reported while stopped";
}

// A click made with Control held and let go of at once, all before the
// program reads any of it: the pointer's press and release keep the
// modifier they were made with, though the key's release may be read first.
TEST(GlobalInputMonitor, PointerEventsKeepTheModifiersTheyWereMadeWith)
{
    auto monitor = makeGlobalInputMonitor();
    ASSERT_TRUE(monitor->start());
    Recorder seen(*monitor);
    FakeUser user;
    ASSERT_TRUE(user.keymap.ok());
    user.moveTo(500, 300);
    ASSERT_TRUE(pumpUntil([&] { return !seen.pointer.empty() && seen.pointer.back().pixel == QPoint(500, 300); }));
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        seen.pointer.clear();
        seen.keys.clear();
        user.key(XKB_KEY_Control_L, true);
        user.button(1, true);
        user.moveTo(520 + round, 320);
        user.button(1, false);
        user.key(XKB_KEY_Control_L, false);
        user.moveTo(500, 300);
        user.sync();
        // Everything is in once the motion after the release is.
        ASSERT_TRUE(pumpUntil([&] {
            const auto released = std::find_if(seen.pointer.begin(), seen.pointer.end(), [](const GlobalPointerEvent &e) {
                return e.kind == GlobalPointerEvent::Kind::release;
            });
            return seen.keys.size() >= 2 && released != seen.pointer.end() &&
                   seen.pointer.back().kind == GlobalPointerEvent::Kind::motion && seen.pointer.back().pixel == QPoint(500, 300);
        }));
        int clicks = 0;
        for (const auto &e : seen.pointer) {
            if (e.kind == GlobalPointerEvent::Kind::motion) continue;
            ++clicks;
            EXPECT_EQ(e.modifiers, InputModifier::control) << (e.kind == GlobalPointerEvent::Kind::press ? "press" : "release");
        }
        EXPECT_EQ(clicks, 2);
        EXPECT_EQ(seen.pointer.back().modifiers, 0u) << "the motion after Control's release";
    }
}
