// Drag to snap in the running program, with the window of another X11
// program (xmessage: no _NET_WM_PID of its own, so its owner is known from
// the X server), and the refusal a window action meets when no window manager
// takes move requests.
#include "app/coordinator/AccessibilityOnboarding.h"
#include "app_desktop/RealProcessDriver.h"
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

namespace {

using namespace realprocess;

// The left button and the pointer through XTest, and the pointer warped as
// scripting tools (xdotool) move it: the server puts it there, no device
// reports motion.
class Pointer {
public:
    Pointer()
    {
        if (void *lib = dlopen("libxcb-xtest.so.0", RTLD_NOW))
            m_fake = reinterpret_cast<Fake>(dlsym(lib, "xcb_test_fake_input"));
    }
    bool ok() const { return m_conn.ok() && m_fake; }
    void moveTo(QPoint p, bool warp = false)
    {
        if (warp)
            xcb_warp_pointer(m_conn, XCB_NONE, m_conn.root(), 0, 0, 0, 0, int16_t(p.x()), int16_t(p.y()));
        else
            m_fake(m_conn, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_conn.root(), int16_t(p.x()), int16_t(p.y()), 0);
        sync();
    }
    void button(bool down)
    {
        m_fake(m_conn, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
    }
    // Moves in steps at a person's pace.
    void glide(QPoint from, QPoint to, bool warp)
    {
        constexpr int steps = 14;
        for (int i = 1; i <= steps; ++i) {
            moveTo(from + (to - from) * i / steps, warp);
            QThread::msleep(25);  // paces the input; nothing is waited for here
        }
    }

private:
    using Fake = xcb_void_cookie_t (*)(xcb_connection_t *, uint8_t, uint8_t, uint32_t, xcb_window_t, int16_t, int16_t,
                                       uint8_t);
    void sync() { XReply<xcb_get_input_focus_reply_t> r(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr)); }

    XConnection m_conn;
    Fake m_fake = nullptr;
};

// An xmessage window, as any X11 program makes one.
class XMessage {
public:
    explicit XMessage(QRect geometry)
    {
        m_process.start(QStringLiteral("xmessage"),
                        {QStringLiteral("-geometry"),
                         QStringLiteral("%1x%2+%3+%4").arg(geometry.width()).arg(geometry.height()).arg(geometry.x()).arg(geometry.y()),
                         QStringLiteral("A window of another program")});
        if (!m_process.waitForStarted()) return;
        // Its owner as the X server knows it: xmessage sets no _NET_WM_PID.
        waitFor([&] {
            for (const X11Client &c : X11Clients::list(m_conn))
                if (c.pid == m_process.processId()) m_window = c.window;
            return m_window != 0 && frame().has_value();
        });
    }
    ~XMessage()
    {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    uint32_t window() const { return m_window; }
    std::optional<X11Frame> frame() { return m_window ? X11FrameExtents::read(m_conn, m_window) : std::nullopt; }
    bool hasOwnPid()
    {
        return !x11::cardinals(m_conn, m_window, m_conn.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL).empty();
    }

private:
    QProcess m_process;
    XConnection m_conn;
    uint32_t m_window = 0;
};

// The snap preview as the server shows it: the program's window above all
// others that covers a whole monitor, and the outline its shape leaves where
// windows can't be translucent (no compositor).
struct PreviewOnScreen {
    QRect geometry;
    std::optional<QRect> shapeExtents;
};

// The process's viewable override-redirect windows covering the monitor,
// bottom to top.
std::vector<xcb_window_t> overlaysOver(XConnection &c, qint64 pid, QRect monitor)
{
    std::vector<xcb_window_t> out;
    XReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, c.root()), nullptr));
    if (!tree) return out;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const xcb_window_t w = children[i];
        XReply<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
        if (!a || !a->override_redirect || a->map_state != XCB_MAP_STATE_VIEWABLE) continue;
        const auto pids = x11::cardinals(c, w, c.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
        if (pids.empty() || qint64(pids[0]) != pid) continue;
        XReply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
        if (g && QRect(g->x, g->y, g->width, g->height) == monitor) out.push_back(w);
    }
    return out;
}

std::optional<PreviewOnScreen> previewOf(XConnection &c, qint64 pid, QRect monitor)
{
    for (xcb_window_t w : overlaysOver(c, pid, monitor)) {
        PreviewOnScreen out{monitor, std::nullopt};
        XReply<xcb_shape_query_extents_reply_t> shape(
            xcb_shape_query_extents_reply(c, xcb_shape_query_extents(c, w), nullptr));
        if (shape && shape->bounding_shaped)
            out.shapeExtents = QRect(monitor.x() + shape->bounding_shape_extents_x, monitor.y() + shape->bounding_shape_extents_y,
                                     shape->bounding_shape_extents_width, shape->bounding_shape_extents_height);
        return out;
    }
    return std::nullopt;
}

// Whether the window is stacked above every window of the process, as the
// window manager lists them.
bool inFrontOf(XConnection &c, uint32_t window, qint64 pid)
{
    const auto stacking = x11::cardinals(c, c.root(), c.atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
    const auto at = std::find(stacking.begin(), stacking.end(), window);
    if (at == stacking.end()) return false;
    return std::none_of(at + 1, stacking.end(), [&](uint32_t above) { return X11Clients::pidOf(c, above) == pid; });
}

bool near(const QRect &a, const QRect &b, int slack)
{
    return std::abs(a.left() - b.left()) <= slack && std::abs(a.top() - b.top()) <= slack &&
           std::abs(a.right() - b.right()) <= slack && std::abs(a.bottom() - b.bottom()) <= slack;
}

QString show(const QRect &r) { return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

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
class DragSnapRealProcess : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_app = new RealVellumark;
        if (!s_app->start()) {
            delete s_app;
            s_app = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        delete s_app;
        s_app = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(s_app, nullptr) << "vellumark did not start";
        ASSERT_TRUE(pointer.ok()) << "needs the test desktop and libxcb-xtest";
    }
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

protected:
    static inline RealVellumark *s_app = nullptr;
    Pointer pointer;
    XConnection conn;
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
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                                                  QString::number(other.window())});
    Screen screen;
    ASSERT_TRUE(waitFor([&] { return screen.hasFocus(other.window()) && inFrontOf(conn, other.window(), app.pid()); }))
        << "xmessage never came to the front with the focus";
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
