#include "DesktopSupport.h"
#include "platform/Platform.h"
#include "platform/SettingsStore.h"
#include "platform/x11/X11Keymap.h"
#include "platform/x11/X11RunningApplications.h"
#include "platform/x11/X11ScreenAreas.h"
#include "platform/x11/X11WindowOperations.h"
#include "platform/x11/XConnection.h"
#include "windows/DragEdgeSnapMonitor.h"
#include "windows/SnapFrameGeometry.h"
#include "windows/WindowSnapService.h"

#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <QApplication>
#include <QCursor>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using A = WindowSnapAction;

// The pointer and keyboard as a user works them, through XTest.
struct FakeUser {
    XConnection conn;
    X11Keymap keymap{conn.get()};

    void send(uint8_t type, uint8_t detail, int x = 0, int y = 0)
    {
        xcb_test_fake_input(conn, type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? conn.root() : XCB_NONE,
                            static_cast<int16_t>(x), static_cast<int16_t>(y), 0);
        xcb_flush(conn);
    }
    void moveTo(QPoint p) { send(XCB_MOTION_NOTIFY, 0, p.x(), p.y()); }
    // Puts the pointer there as scripting tools (xdotool) do: the server
    // moves it, and no device reports motion.
    void warpTo(QPoint p)
    {
        xcb_warp_pointer(conn, XCB_NONE, conn.root(), 0, 0, 0, 0, static_cast<int16_t>(p.x()), static_cast<int16_t>(p.y()));
        xcb_flush(conn);
    }
    void button(bool down) { send(down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1); }
    void key(xkb_keysym_t sym, bool down)
    {
        send(down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, static_cast<uint8_t>(keymap.keyCodeForKeysym(sym).value_or(0)));
    }
};

// The desktop's real monitor, window operations and snap service, as the
// application wires them.
class DragSnapDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto store = std::make_shared<SettingsStore>(dir.filePath("vellumark.conf"));
        service = std::make_unique<WindowSnapService>(
            WindowSnapService::Platform{ops, std::make_shared<X11RunningApplications>(), screens, store},
            WindowSnapPreferences{});
        std::shared_ptr<GlobalInputMonitor> input(makeGlobalInputMonitor());
        // What the monitor is told, seen through the same input.
        QObject::connect(input.get(), &GlobalInputMonitor::pointerEvent,
                         [this](const GlobalPointerEvent &e) { seen = e.pixel; });
        monitor = std::make_unique<DragEdgeSnapMonitor>(
            DragEdgeSnapMonitor::Platform{input, ops, screens, platform::displays()});
        monitor->preferences = [this] { return service->preferences(); };
        monitor->onZoneAction = [this](A action, std::optional<TargetWindow> target, QPointF at) {
            ++performed;
            actions.push_back(action);
            service->performDrop(action, target, at);
        };
        monitor->start();
        ASSERT_TRUE(monitor->isMonitoring());
        ASSERT_TRUE(user.keymap.ok());
    }
    void TearDown() override
    {
        user.button(false);
        user.key(XKB_KEY_Control_L, false);
        user.key(XKB_KEY_Alt_L, false);
    }

    // The usable area of the primary monitor, as the service snaps into it.
    QRectF leftUsable()
    {
        for (const auto &s : screens->screens())
            if (s.isPrimary) return usableVisibleFrame(s.frame, s.visibleFrame);
        return {};
    }
    static bool at(uint32_t w, const QRectF &points) { return desk::near(desk::frameOnScreen(w), desk::toPixels(points)); }

    // Moves the pointer and waits until the monitor's input has it there.
    void moveTo(QPoint p, bool warp = false)
    {
        if (QCursor::pos() == p) return;
        warp ? user.warpTo(p) : user.moveTo(p);
        ASSERT_TRUE(desk::waitUntil([&] { return seen == p; })) << "the pointer never reached " << p.x() << "," << p.y();
    }
    // Moves in steps at a person's pace: each step is seen before the next.
    void glide(QPoint from, QPoint to, int steps = 12, bool warp = false)
    {
        for (int i = 1; i <= steps; ++i) moveTo(from + (to - from) * i / steps, warp);
    }
    // Everything the monitor was given so far has been acted on: a move made
    // after it has come through the same input, and what the monitor left for
    // a later turn of the event loop has run.
    void waitUntilHandled(QPoint marker)
    {
        moveTo(marker);
        bool turned = false;
        QMetaObject::invokeMethod(qApp, [&turned] { turned = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(desk::waitUntil([&] { return turned; }));
    }

    QTemporaryDir dir;
    std::shared_ptr<X11WindowOperations> ops = std::make_shared<X11WindowOperations>();
    std::shared_ptr<X11ScreenAreas> screens = std::make_shared<X11ScreenAreas>();
    std::unique_ptr<WindowSnapService> service;
    std::unique_ptr<DragEdgeSnapMonitor> monitor;
    FakeUser user;
    QPoint seen;
    int performed = 0;
    std::vector<A> actions;
    std::string log() const { std::string s; for (A a : actions) s += rawValue(a).toStdString() + " "; return s; }
};

// The pointer moved by a device (motion the server reports as raw events) and
// warped by a scripting tool (no raw motion at all, while the window manager
// still moves the window along).
TEST_F(DragSnapDesktop, DraggingATitleBarToTheLeftEdgePreviewsAndSnapsTheWindow)
{
    struct Way {
        const char *name;
        bool warp;
    };
    for (const Way way : {Way{"device motion", false}, Way{"pointer warps", true}}) {
        SCOPED_TRACE(way.name);
        performed = 0;
        actions.clear();
        TestClient client({"--class", "Dragged", "--window", "doc", "600", "300", "500", "400"});
        ASSERT_TRUE(client.ok());
        const QRect frame = desk::frameOnScreen(client.window());
        const QPoint grip(frame.center().x(), frame.top() + 8);  // the title bar

        moveTo(grip);
        user.button(true);
        glide(grip, {1, 540}, 12, way.warp);
        const QRectF expected = *targetFrame(A::leftHalf, leftUsable(), QRectF(), 0);
        ASSERT_TRUE(desk::waitUntil([&] { return monitor->preview().shownFrame() == expected; }));
        QWidget *overlay = monitor->preview().window();
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(overlay->objectName(), QStringLiteral("snapPreviewOverlay"));
        EXPECT_TRUE(overlay->isVisible());
        EXPECT_EQ(overlay->geometry(), QRect(0, 0, 1920, 1080)) << "it covers the screen under the pointer";

        user.button(false);
        ASSERT_TRUE(desk::waitUntil([&] { return at(client.window(), expected); }))
            << "the release snaps the window to the left half " << log() << service->lastErrorText().toStdString()
            << " frame " << desk::frameOnScreen(client.window()).x() << "," << desk::frameOnScreen(client.window()).y();
        EXPECT_FALSE(monitor->preview().isShown());
        ASSERT_TRUE(desk::waitUntil([&] { return !service->isBusy(); })) << "the snap reports back";
        EXPECT_EQ(service->lastActionTitle(), title(A::leftHalf));
        EXPECT_EQ(performed, 1) << log();
    }
}

TEST_F(DragSnapDesktop, SmallMovesAndCornerResizesSnapNothing)
{
    TestClient client({"--class", "Still", "--window", "doc", "8", "300", "500", "400"});
    ASSERT_TRUE(client.ok());
    const QRect frame = desk::frameOnScreen(client.window());

    // 3 pixels along a title bar that starts in the left zone.
    // (Clear of the corner, where some window managers resize instead.)
    const QPoint grip(frame.left() + 20, frame.top() + 8);
    moveTo(grip);
    user.button(true);
    glide(grip, grip + QPoint(3, 0), 3);
    ASSERT_TRUE(desk::waitUntil([&] { return monitor->isDragging(); }));
    user.button(false);
    waitUntilHandled(grip + QPoint(3, 40));
    EXPECT_FALSE(monitor->isDragging());
    EXPECT_EQ(performed, 0);
    // The window manager may have moved the window along with the pointer,
    // but no more.
    const QRect moved = desk::frameOnScreen(client.window());
    EXPECT_EQ(moved.size(), frame.size());
    EXPECT_LE((moved.topLeft() - frame.topLeft()).manhattanLength(), 3);

    // The bottom-right corner dragged into the right edge of the monitor.
    const QPoint corner = desk::resizeGrip(client.window());
    moveTo(corner);
    user.button(true);
    glide(corner, {1918, 700});
    user.button(false);
    ASSERT_TRUE(desk::waitUntil([&] { return desk::frameOnScreen(client.window()).width() > frame.width() + 100; }))
        << "the window manager resized the window";
    waitUntilHandled({1900, 700});
    EXPECT_EQ(performed, 0) << "a resize never snaps";
}

TEST_F(DragSnapDesktop, ControlAltAndThePointerSnapOncePerZoneEntry)
{
    TestClient client({"--class", "Gestured", "--window", "doc", "20", "60", "500", "400"});
    ASSERT_TRUE(client.ok());
    const QRect frame = desk::frameOnScreen(client.window());
    moveTo(frame.center());
    user.key(XKB_KEY_Control_L, true);
    user.key(XKB_KEY_Alt_L, true);
    // Straight into the top-left corner, over the window's own frame.
    glide(frame.center(), {3, 3}, 1);
    const QRectF topLeft = *targetFrame(A::topLeft, leftUsable(), QRectF(), 0);
    ASSERT_TRUE(desk::waitUntil([&] { return at(client.window(), topLeft); })) << "entering the corner snaps";
    EXPECT_EQ(performed, 1) << log();

    // Moving on inside the same zone fires nothing more.
    glide({3, 3}, {6, 5}, 3);
    waitUntilHandled({6, 6});
    EXPECT_EQ(performed, 1);

    // Letting go of Alt arms it again: the next entry fires.
    user.key(XKB_KEY_Alt_L, false);
    glide({6, 6}, {7, 6}, 2);
    user.key(XKB_KEY_Alt_L, true);
    glide({7, 6}, {5, 5}, 2);
    ASSERT_TRUE(desk::waitUntil([&] { return performed == 2; }));
}

}  // namespace
