// Drag to snap across the test desktop's two monitors in the running
// program: a drop lands on the monitor the pointer is let go on, as the
// preview showed it, wherever the dropped window's middle hangs; and on a
// desktop that switches workspaces at the screen's edge (fluxbox), a window
// carried to another workspace during the drag is not snapped.
#include "app_desktop/DragSnapDriver.h"
#include "app_desktop/LoggedVellumark.h"
#include "common/QtPrinters.h"
#include "platform/Platform.h"
#include "platform/x11/X11ScreenAreas.h"
#include "windows/SnapFrameGeometry.h"
#include "windows/WindowSnapPreferences.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

using namespace realprocess;
using dragsnap::near;
using dragsnap::Pointer;
using dragsnap::previewOf;
using dragsnap::show;
using dragsnap::toFront;
using dragsnap::XMessage;

// The test desktop's monitors: the primary 1920x1080 and a 1280x1024 one
// right of it, or, as VELLUMARK_MONITORS places it, left of it or above it.
struct Arrangement {
    QRect primary;
    QRect second;
    QPoint away;  // the direction from the primary to the second monitor
};
Arrangement arrangement()
{
    const QByteArray where = qgetenv("VELLUMARK_MONITORS");
    if (where == "left") return {QRect(1280, 0, 1920, 1080), QRect(0, 0, 1280, 1024), QPoint(-1, 0)};
    if (where == "above") return {QRect(0, 1024, 1920, 1080), QRect(0, 0, 1280, 1024), QPoint(0, -1)};
    return {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024), QPoint(1, 0)};
}
// Where an action puts a window on the monitor, in root pixels.
QRect actionOn(WindowSnapAction action, const QRect &monitor)
{
    const auto space = CoordinateSpace::fromDisplays(platform::displays()->displays());
    for (const ScreenArea &s : X11ScreenAreas().screens()) {
        if (space.toPixels(s.frame).toRect() != monitor) continue;
        const auto frame = targetFrame(action, usableVisibleFrame(s.frame, s.visibleFrame), QRectF(),
                                       WindowSnapPreferences::defaultPreferences().gap);
        return frame ? space.toPixels(*frame).toRect() : QRect();
    }
    return {};
}

// A point of the window's title bar, root pixels, on the side of its middle
// away from the way it is dragged, so the window's middle runs ahead of a
// pointer dragged sideways: past the one button some window managers keep at
// the left end, or the three at the right end.
QPoint titleBarOf(XMessage &window, QPoint way = QPoint(1, 0))
{
    const X11Frame f = *window.frame();
    const QRect visible = f.visible();
    const int x = way.x() < 0 ? visible.right() - visible.width() * 3 / 10 : visible.left() + visible.width() / 6;
    return {x, visible.top() + std::max(4, f.decorations.top / 2)};
}

class DragSnapMonitors : public dragsnap::DragSuite<DragSnapMonitors> {
public:
    // The program's services start together, the pointer listener in the
    // same turn as the global shortcuts, which can be seen from outside.
    static bool ready(RealVellumark &) { return waitForRecordShortcut(); }
};

// Three drops where the dragged window may end up hanging off the monitor
// the pointer is on: at the second monitor's far edge, at its edge over a
// strip of the root no monitor shows, and at the primary's edge next to the
// second monitor, wherever the second one is placed. Each lands where its
// preview showed it.
TEST_F(DragSnapMonitors, ADropLandsOnTheMonitorThePointerIsLetGoOn)
{
    using A = WindowSnapAction;
    struct Case {
        const char *name;
        QRect start;  // the window's geometry as its program asks for it
        QPoint drop;
        QRect monitor;
        WindowSnapAction action;
        QPoint way;  // sideways drags carry the window's middle off the monitor
    };
    const Arrangement m = arrangement();
    const QRect p = m.primary, s = m.second;
    const QRect inSecond(s.left() + 380, s.top() + 300, 400, 300);
    std::vector<Case> cases;
    if (m.away.x() > 0)
        cases = {{"the second monitor's far edge", inSecond, QPoint(s.right(), s.center().y()), s, A::rightHalf, m.away},
                 {"the second monitor's bottom edge", inSecond, QPoint(s.center().x(), s.bottom()), s, A::centerThird, {}},
                 {"the primary's edge next to it", QRect(p.right() - 520, 300, 400, 300), QPoint(p.right(), 540), p,
                  A::rightHalf, m.away}};
    else if (m.away.x() < 0)
        cases = {{"the second monitor's far edge", inSecond, QPoint(s.left(), s.center().y()), s, A::leftHalf, m.away},
                 {"the second monitor's bottom edge", inSecond, QPoint(s.center().x(), s.bottom()), s, A::centerThird, {}},
                 {"the primary's edge next to it", QRect(p.left() + 120, 300, 400, 300), QPoint(p.left(), 540), p,
                  A::leftHalf, m.away}};
    else
        cases = {{"the second monitor's far edge", inSecond, QPoint(s.center().x(), s.top()), s, A::maximize, {}},
                 {"the second monitor's edge over no monitor", inSecond, QPoint(s.right(), s.center().y()), s,
                  A::rightHalf, QPoint(1, 0)},
                 {"the primary's edge next to it", QRect(p.left() + 300, p.top() + 300, 400, 300),
                  QPoint(s.center().x(), p.top()), p, A::maximize, {}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QRect expected = actionOn(c.action, c.monitor);
        ASSERT_TRUE(expected.isValid());
        XMessage other(c.start);
        ASSERT_NE(other.window(), 0u) << "xmessage did not come up";
        ASSERT_TRUE(toFront(other, s_app->pid())) << "xmessage never came to the front with the focus";
        const QRect before = other.frame()->visible();
        const QPoint grip = titleBarOf(other, c.way.isNull() ? QPoint(1, 0) : c.way);

        pointer.moveTo(grip);
        pointer.button(true);
        pointer.glide(grip, c.drop);
        std::optional<dragsnap::PreviewOnScreen> preview;
        const bool previewed = waitFor([&] {
            preview = previewOf(conn, s_app->pid(), c.monitor);
            return preview && (!preview->shapeExtents || near(*preview->shapeExtents, expected, 4));
        });
        // The window follows the pointer (sideways until its middle hangs
        // off the monitor), as a person sees it before letting go.
        QRect moved;
        const bool followed = waitFor([&] {
            if (const auto f = other.frame()) moved = f->visible();
            return moved.topLeft() != before.topLeft() && (c.way.isNull() || !c.monitor.contains(moved.center()));
        });
        pointer.button(false);
        ASSERT_TRUE(followed) << "the window manager never moved the window along (it is at "
                              << show(moved).toStdString() << ")";
        ASSERT_TRUE(previewed) << "no preview on the monitor under the pointer";

        QRect after;
        EXPECT_TRUE(waitFor([&] {
            if (const auto f = other.frame()) after = f->visible();
            return near(after, expected, 2);
        })) << "the drop left the window at " << show(after).toStdString() << ", not at "
            << show(expected).toStdString() << " as previewed";
    }
}

// fluxbox as a new user has it: dragging a window past the screen's edge
// switches to the next workspace, takes the window along and puts the
// pointer at the opposite edge. Letting go there is no drop at that edge.
class FluxboxWorkspaceWarp : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qgetenv("VELLUMARK_WM") != "fluxbox") GTEST_SKIP() << "fluxbox's workspace warping";
        ASSERT_TRUE(pointer.ok()) << "needs the test desktop and libxcb-xtest";
    }
    Pointer pointer;
    XConnection conn;
};

TEST_F(FluxboxWorkspaceWarp, AWindowCarriedToTheNextWorkspaceIsNotSnapped)
{
    LoggedVellumark app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(waitForRecordShortcut()) << "the program never took its shortcuts";
    const auto desktop = [&] {
        const auto v = x11::cardinals(conn, conn.root(), conn.atom("_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL);
        return v.empty() ? -1 : int(v[0]);
    };
    ASSERT_EQ(desktop(), 0);

    XMessage other(QRect(2300, 300, 400, 300));
    ASSERT_NE(other.window(), 0u) << "xmessage did not come up";
    ASSERT_TRUE(toFront(other, app.pid())) << "xmessage never came to the front with the focus";
    const QPoint grip = titleBarOf(other);
    const qsizetype outcomesBefore = app.outcomes().size();

    pointer.moveTo(grip);
    pointer.button(true);
    pointer.glide(grip, {3199, 400});
    const bool warped = waitFor([&] { return desktop() == 1; });
    const QPoint letGo = pointer.position();
    pointer.button(false);
    ASSERT_TRUE(warped) << "fluxbox never switched workspaces at the edge";
    ASSERT_LT(letGo.x(), 1920) << "the pointer was not put at the opposite edge";

    // Whatever the release queued, the program does before a command that
    // comes after it: Restore finds nothing to restore unless the drop snapped.
    const QString restore = app.openURL(QStringLiteral("vellumark://snap/restore"));
    EXPECT_TRUE(restore.startsWith(QStringLiteral("failed:"))) << restore.toStdString();
    EXPECT_EQ(app.outcomes().mid(outcomesBefore), QStringList{restore}) << "the release snapped the window";
    EXPECT_FALSE(near(other.frame()->visible(), actionOn(WindowSnapAction::leftHalf, arrangement().primary), 2))
        << "the window was snapped to the opposite half";
}

}  // namespace
