// Drag to snap in the running program, with the window of another X11
// program (xmessage: no _NET_WM_PID of its own, so its owner is known from
// the X server), and the refusal a window action meets when no window manager
// takes move requests.
#include "app/coordinator/AccessibilityOnboarding.h"
#include "app_desktop/DragSnapDriver.h"
#include "platform/Platform.h"
#include "platform/x11/X11Clients.h"
#include "platform/x11/X11FrameExtents.h"
#include "platform/x11/X11ScreenAreas.h"
#include "windows/SnapFrameGeometry.h"
#include "windows/WindowSnapPreferences.h"

#include <xcb/shape.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>

namespace {

using namespace realprocess;
using dragsnap::near;
using dragsnap::overlaysOver;
using dragsnap::previewOf;
using dragsnap::PreviewOnScreen;
using dragsnap::Pointer;
using dragsnap::show;
using dragsnap::toFront;
using dragsnap::XMessage;

// Takes the window manager's announcement (_NET_SUPPORTING_WM_CHECK) off
// the root while it lives, as on a desktop whose window manager follows no
// EWMH, and puts it back.
class WindowManagerCheckHidden {
public:
    WindowManagerCheckHidden()
    {
        m_check = x11::cardinals(m_conn, m_conn.root(), m_conn.atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
        xcb_delete_property(m_conn, m_conn.root(), m_conn.atom("_NET_SUPPORTING_WM_CHECK"));
        sync();
    }
    ~WindowManagerCheckHidden()
    {
        if (m_check.empty()) return;
        xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, m_conn.root(), m_conn.atom("_NET_SUPPORTING_WM_CHECK"),
                            XCB_ATOM_WINDOW, 32, 1, m_check.data());
        sync();
    }
    bool hadOne() const { return !m_check.empty() && m_check[0] != 0; }

private:
    // Returns once the server has done what was asked: other connections
    // see the change from then on.
    void sync() { XReply<xcb_get_input_focus_reply_t> r(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr)); }

    XConnection m_conn;
    std::vector<uint32_t> m_check;
};

// One running program for every case here.
class DragSnapRealProcess : public dragsnap::DragSuite<DragSnapRealProcess> {
public:
    // The left half of the left (primary) monitor, in root pixels.
    static QRect leftHalfPixels()
    {
        X11ScreenAreas screens;
        for (const ScreenArea &s : screens.screens()) {
            if (!s.isPrimary) continue;
            const auto half = targetFrame(WindowSnapAction::leftHalf, usableVisibleFrame(s.frame, s.visibleFrame), QRectF(),
                                          WindowSnapPreferences::defaultPreferences().gap);
            if (!half) return {};
            return CoordinateSpace::fromDisplays(platform::displays()->displays()).toPixels(*half).toRect();
        }
        return {};
    }
};

// Exactly one drag per program run, the first after the start: a person
// who starts the program and drags a window to the edge expects it to snap.
// The program runs for this drag only.
class FirstDragSnap : public ::testing::TestWithParam<bool> {};

TEST_P(FirstDragSnap, TheFirstDragOfAnotherProgramsTitleBarToTheLeftEdgePreviewsAndSnapsIt)
{
    const bool warp = GetParam();
    Pointer pointer;
    ASSERT_TRUE(pointer.ok()) << "needs the test desktop and libxcb-xtest";
    XConnection conn;
    const QRect leftMonitor(0, 0, 1920, 1080);
    const QRect expected = DragSnapRealProcess::leftHalfPixels();
    ASSERT_TRUE(expected.isValid());

    RealVellumark app;
    ASSERT_TRUE(app.start());
    // The program's services start together, the pointer listener in the
    // same turn as the global shortcuts, which can be seen from outside.
    ASSERT_TRUE(waitForRecordShortcut()) << "the program never took its shortcuts";

    XMessage other(QRect(600, 300, 400, 300));
    ASSERT_NE(other.window(), 0u) << "xmessage did not come up";
    EXPECT_FALSE(other.hasOwnPid());
    // A window manager may map a new window below the focused one (the
    // program's main window, in the way): brought to the front first, as a
    // person would, and the drag waits until it is.
    ASSERT_TRUE(toFront(other, app.pid())) << "xmessage never came to the front with the focus";
    const X11Frame start = *other.frame();
    const QRect before = start.visible();
    // The middle of the title bar.
    const QPoint grip(before.center().x(), before.top() + std::max(4, start.decorations.top / 2));

    // Moved there by warps (as scripting tools move the pointer), no motion
    // at all comes before the press.
    pointer.moveTo(grip, warp);
    pointer.button(true);
    pointer.glide(grip, {1, 540}, warp);
    std::optional<PreviewOnScreen> preview;
    const bool previewed = waitFor([&] {
        preview = previewOf(conn, app.pid(), leftMonitor);
        return preview && (!preview->shapeExtents || near(*preview->shapeExtents, expected, 4));
    });
    // The program snaps only a window the window manager moved, as a person
    // sees the window follow the pointer before letting go.
    QRect moved;
    const bool followed = waitFor([&] {
        if (const auto f = other.frame()) moved = f->visible();
        return moved.topLeft() != before.topLeft();
    });
    pointer.button(false);
    ASSERT_TRUE(followed) << "the window manager never moved the window (still at " << show(moved).toStdString() << ")";
    ASSERT_TRUE(previewed) << "no preview of the left half while the pointer was at the edge"
                           << (preview && preview->shapeExtents ? " (outline at " + show(*preview->shapeExtents).toStdString() + ")"
                                                                : std::string());

    QRect after;
    EXPECT_TRUE(waitFor([&] {
        if (auto f = other.frame()) after = f->visible();
        return near(after, expected, 2);
    })) << "the release leaves the window at " << show(after).toStdString() << ", not the left half "
        << show(expected).toStdString() << " (it started at " << show(before).toStdString() << ")";
    EXPECT_TRUE(waitFor([&] { return !previewOf(conn, app.pid(), leftMonitor); })) << "the preview goes at the release";
}

INSTANTIATE_TEST_SUITE_P(DragSnapRealProcess, FirstDragSnap, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &param) {
                             return std::string(param.param ? "PointerWarps" : "DeviceMotion");
                         });

// A drag the program reads only after it is over, as a starved program on a
// busy machine does: held stopped from before the press until after the
// release. The window the window manager moved to the edge is snapped all the
// same: what the program learns late is where the press and release were and
// that the window moved in between, not where things are by then. Both ways
// of moving the pointer.
TEST_F(DragSnapRealProcess, ADragReadOnlyAfterItsReleaseStillSnaps)
{
    const QRect expected = leftHalfPixels();
    ASSERT_TRUE(expected.isValid());
    ASSERT_TRUE(waitForRecordShortcut()) << "the program never took its shortcuts";
    for (const bool warp : {false, true}) {
        SCOPED_TRACE(warp ? "pointer warps" : "device motion");
        XMessage other(QRect(600, 300, 400, 300), warp ? QStringLiteral("Dragged by warps") : QStringLiteral("Dragged"));
        ASSERT_NE(other.window(), 0u) << "xmessage did not come up";
        ASSERT_TRUE(toFront(other, s_app->pid())) << "xmessage never came to the front with the focus";
        const X11Frame start = *other.frame();
        const QRect before = start.visible();
        const QPoint grip(before.center().x(), before.top() + std::max(4, start.decorations.top / 2));

        struct Stopped {
            explicit Stopped(qint64 pid) : pid(pid) { ::kill(pid_t(pid), SIGSTOP); }
            ~Stopped() { ::kill(pid_t(pid), SIGCONT); }
            qint64 pid;
        };
        {
            const Stopped stopped(s_app->pid());
            pointer.moveTo(grip, warp);
            pointer.button(true);
            pointer.glide(grip, {1, 540}, warp);
            QRect moved;
            const bool followed = waitFor([&] {
                if (const auto f = other.frame()) moved = f->visible();
                return moved.topLeft() != before.topLeft();
            });
            pointer.button(false);
            ASSERT_TRUE(followed) << "the window manager never moved the window";
        }
        QRect after;
        EXPECT_TRUE(waitFor([&] {
            if (auto f = other.frame()) after = f->visible();
            return near(after, expected, 2);
        })) << "the window stays at " << show(after).toStdString() << ", not the left half "
            << show(expected).toStdString();
        EXPECT_TRUE(waitFor([&] { return !previewOf(conn, s_app->pid(), QRect(0, 0, 1920, 1080)); }))
            << "a preview stays after the drag";
    }
}

// The snap preview itself among the program's windows over a monitor: the one
// that lets the pointer through (an empty input shape), where the area
// selection's overlay over the same monitor takes it.
bool snapPreviewShown(XConnection &c, qint64 pid, QRect monitor)
{
    for (xcb_window_t w : overlaysOver(c, pid, monitor)) {
        XReply<xcb_shape_get_rectangles_reply_t> input(
            xcb_shape_get_rectangles_reply(c, xcb_shape_get_rectangles(c, w, XCB_SHAPE_SK_INPUT), nullptr));
        if (input && xcb_shape_get_rectangles_rectangles_length(input.get()) == 0) return true;
    }
    return false;
}

// Whether a window of the process covering the monitor takes the pointer:
// the area selection's overlay.
bool selectionOverlayShown(XConnection &c, qint64 pid, QRect monitor)
{
    return !overlaysOver(c, pid, monitor).empty() && !snapPreviewShown(c, pid, monitor);
}

// Selecting an area near a screen edge is no window drag: the program's own
// overlay has the pointer, so no snap preview comes, and the capture is made.
TEST_F(DragSnapRealProcess, SelectingAnAreaUpToTheScreenEdgeShowsNoSnapPreview)
{
    const QRect leftMonitor(0, 0, 1920, 1080);
    ASSERT_TRUE(waitForShortcut(XKB_KEY_1, XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4)) << "the area shortcut was never taken";
    const QString pictures = QDir::homePath() + QStringLiteral("/Pictures/Vellumark");
    const auto captures = [&] { return QDir(pictures).entryList({QStringLiteral("*.png")}, QDir::Files).size(); };
    const qsizetype before = captures();
    // A start away from the program's own windows: over one of them a drag
    // is the program's business anyway, and would prove nothing here.
    const auto mainNow = s_app->settledMainWindow(Settled::managed);
    ASSERT_TRUE(mainNow) << "the main window is not on screen";
    const QRect main = mainNow->pixelFrame;
    QPoint start(1500, 800);
    for (QPoint candidate : {QPoint(1500, 800), QPoint(300, 900), QPoint(1500, 150), QPoint(300, 150)})
        if (!main.contains(candidate)) {
            start = candidate;
            break;
        }
    ASSERT_FALSE(main.contains(start)) << "the main window covers every start tried";

    Input keys;
    ASSERT_TRUE(keys.ok());
    keys.chord({XKB_KEY_Super_L, XKB_KEY_Shift_L, XKB_KEY_1});
    ASSERT_TRUE(waitFor([&] { return selectionOverlayShown(conn, s_app->pid(), leftMonitor); }))
        << "the area selection never covered the left monitor";

    pointer.moveTo(start);
    pointer.button(true);
    pointer.glide(start, {1, 540}, false);
    // A negative wait: the preview would come within a motion or two of
    // the edge; a second and a half at the edge without one is none.
    bool previewed = false;
    const QDeadlineTimer quiet(1500);
    while (!quiet.hasExpired() && !previewed) {
        previewed = snapPreviewShown(conn, s_app->pid(), leftMonitor);
        QThread::msleep(30);  // paces the look, nothing is waited for
    }
    pointer.button(false);
    EXPECT_FALSE(previewed) << "a snap preview showed over the area selection";
    EXPECT_TRUE(waitFor([&] { return captures() > before; })) << "the area was never captured into " << pictures.toStdString();
    EXPECT_FALSE(snapPreviewShown(conn, s_app->pid(), leftMonitor));
}

// No window manager that takes move requests from other programs: the first
// snap already says so, and what it checks for.
TEST_F(DragSnapRealProcess, TheFirstSnapWithoutAnEwmhWindowManagerShowsTheRefusalAtOnce)
{
    std::optional<WindowInfo> alert;
    {
        WindowManagerCheckHidden hidden;
        ASSERT_TRUE(hidden.hadOne());
        QProcess second;
        second.start(binary(), {QStringLiteral("vellumark://snap/left-half")});
        ASSERT_TRUE(second.waitForFinished(-1));
        EXPECT_EQ(second.exitCode(), 0) << "the running program took the request";
        alert = s_app->waitForWindow(AccessibilityOnboarding::kAlertTitle);
    }
    ASSERT_TRUE(alert.has_value()) << "the first snap showed nothing";
    // Cancel (Escape) answers it, and the program goes on.
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                                                  QString::number(alert->id)});
    Screen screen;
    ASSERT_TRUE(waitFor([&] { return screen.hasFocus(alert->id); })) << "the alert never got the keyboard";
    Input keys;
    ASSERT_TRUE(keys.ok());
    keys.chord({XKB_KEY_Escape});
    EXPECT_TRUE(waitFor([&] { return !s_app->windowExists(alert->id); }));
}

// The alert's words on this desktop, for both features that ask: what is
// checked (an EWMH window manager in an X11 session), shown at the first
// refusal, with no permission the desktop doesn't have.
TEST(DragSnapRefusal, TheAlertSaysWhatThisDesktopChecks)
{
    struct Case {
        AccessibilityFeature feature;
        const char *firstLine;
    };
    const Case cases[] = {
        {AccessibilityFeature::windowSnapping,
         "Window snapping needs an EWMH window manager to move and resize other apps’ windows."},
        {AccessibilityFeature::switcher,
         "The Switcher needs an EWMH window manager to bring the window you pick to the front."},
    };
    const QString rest = QStringLiteral(
        "\n\nVellumark looks for one in an X11 session and found none. Start a window manager that follows the "
        "freedesktop window-manager standard (EWMH), such as those of GNOME, KDE Plasma, Xfce or Openbox, or log in "
        "to an X11 session that has one, then try again.");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.firstLine);
        QTemporaryDir dir;
        SettingsStore defaults(dir.filePath("settings.conf"));
        FakeAlerts alerts;
        AccessibilityOnboarding onboarding(std::make_shared<SystemAccessibilityTrust>(), alerts, defaults);
        {
            WindowManagerCheckHidden hidden;
            ASSERT_TRUE(hidden.hadOne());
            EXPECT_FALSE(onboarding.ensureTrusted(c.feature));
        }
        ASSERT_EQ(alerts.titles.size(), 1) << "the first refusal shows the alert";
        EXPECT_EQ(alerts.titles[0], QStringLiteral("Vellumark needs an EWMH window manager"));
        EXPECT_EQ(alerts.messages[0], QString::fromUtf8(c.firstLine) + rest);
        EXPECT_FALSE(alerts.titles[0].contains(QStringLiteral("Accessibility")));
        EXPECT_FALSE(alerts.messages[0].contains(QStringLiteral("Accessibility")));
        // With the window manager announced again, the action goes ahead.
        EXPECT_TRUE(onboarding.ensureTrusted(c.feature));
        EXPECT_EQ(alerts.titles.size(), 1);
    }
}

}  // namespace
