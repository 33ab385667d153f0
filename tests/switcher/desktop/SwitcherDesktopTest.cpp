// The switcher's desktop services against real windows of the test window
// client under the test desktop's window manager.
#include "common/GuiStallProbe.h"
#include "platform/Platform.h"
#include "switcher/WindowPeekArrange.h"
#include "switcher/WindowPeekCapture.h"
#include "switcher/WindowPeekDesktopServices.h"
#include "windows/SnapFrameGeometry.h"
#include "windows/desktop/DesktopSupport.h"

#include <xcb/composite.h>
#include <xcb/xcb.h>

#include <QObject>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

namespace {


// Asks the window manager for two desktops, as a pager would.
void useTwoDesktops()
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const char *name = "_NET_NUMBER_OF_DESKTOPS";
    auto *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = screen->root;
    m.type = r->atom;
    m.data.data32[0] = 2;
    xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&m));
    // A round trip before the connection goes: the server may notice a
    // closed connection before it reads what was still in the socket, and
    // the request would be lost.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    free(r);
    xcb_disconnect(c);
}

std::vector<uint32_t> rootWords(const char *name, xcb_atom_t type)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    auto *a = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    auto *p = xcb_get_property_reply(c, xcb_get_property(c, 0, screen->root, a->atom, type, 0, 4096), nullptr);
    std::vector<uint32_t> out;
    if (p) {
        const auto *w = static_cast<const uint32_t *>(xcb_get_property_value(p));
        out.assign(w, w + xcb_get_property_value_length(p) / 4);
    }
    free(p);
    free(a);
    xcb_disconnect(c);
    return out;
}

std::vector<uint32_t> stackingFrontFirst()
{
    auto out = rootWords("_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
    std::reverse(out.begin(), out.end());
    return out;
}

// The desktop every case shares: two applications, one window partly covered
// by another, a black one, a minimised one, one on the second desktop, one
// kept off the taskbar, a dock, one with a forged icon and a 1 MB title, and
// two windows with the same title.
class SwitcherDesktop : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The second desktop must exist before a window asks to be on it. The
        // test desktop starts once the window manager has announced itself,
        // so it is there to hear the request; on a busy machine it may take
        // its time to answer.
        const auto desktops = [] {
            const auto n = rootWords("_NET_NUMBER_OF_DESKTOPS", XCB_ATOM_CARDINAL);
            return n.empty() ? 0u : n[0];
        };
        useTwoDesktops();
        ASSERT_TRUE(desk::waitUntil([&] { return desktops() >= 2; }))
            << "the window manager still has " << desktops() << " desktops";
        red = new TestClient({"--class", "VmPeekRed",
                              "--window", "Red", "100", "100", "400", "300", "--color", "ff0000",
                              "--icon", "16", "16", "0000ff", "--icon", "64", "64", "00ff00",
                              "--window", "Untitled", "600", "500", "300", "200",
                              "--window", "Untitled", "950", "500", "300", "200",
                              "--window", "Third", "1300", "500", "300", "200"});
        blue = new TestClient({"--class", "VmPeekBlue",
                               "--window", "Black", "700", "100", "300", "200", "--color", "000000",
                               "--window", "Minimised", "1100", "100", "300", "200", "--minimized",
                               "--icon", "32", "32", "ffff00",
                               "--window", "Elsewhere", "100", "600", "300", "200", "--desktop", "1",
                               "--window", "Skip", "400", "600", "300", "200", "--skip-taskbar",
                               "--window", "Forged", "1300", "100", "300", "200", "--forged-icon",
                               "--title-bytes", "1048576",
                               "--window", "Cover", "350", "150", "300", "200", "--color", "0000ff",
                               "--dock", "0", "1050", "1920", "30", "0", "0", "0", "30", "0", "0", "0", "0", "0", "0", "0",
                               "1919"});
        ASSERT_TRUE(red->ok()) << red->why().toStdString();
        ASSERT_TRUE(blue->ok()) << blue->why().toStdString();
        // The cover last: above the red window.
        ASSERT_TRUE(desk::activate(blue->window(5))) << "the cover never became the active window";
    }
    static void TearDownTestSuite()
    {
        delete red;
        delete blue;
        red = blue = nullptr;
    }

    std::vector<WindowPeekEntry> list()
    {
        std::optional<std::vector<WindowPeekEntry>> got;
        services.listWindows(true, {}, &context, [&](std::vector<WindowPeekEntry> e) { got = std::move(e); });
        EXPECT_TRUE(desk::waitUntil([&] { return got.has_value(); }));
        return got.value_or(std::vector<WindowPeekEntry>{});
    }
    std::optional<WindowPeekEntry> find(const std::vector<WindowPeekEntry> &entries, uint32_t window)
    {
        for (const auto &e : entries)
            if (e.windowID == window) return e;
        return std::nullopt;
    }
    bool act(WindowPeekEntryAction action, const WindowPeekEntry &entry)
    {
        std::optional<bool> ok;
        services.perform(action, entry, 0, &context, [&](bool r) { ok = r; });
        EXPECT_TRUE(desk::waitUntil([&] { return ok.has_value(); }));
        return ok.value_or(false);
    }

    static TestClient *red;
    static TestClient *blue;
    QObject context;
    WindowPeekDesktopServices services{WindowPeekDesktopServices::desktopPlatform()};
};

TestClient *SwitcherDesktop::red = nullptr;
TestClient *SwitcherDesktop::blue = nullptr;

}  // namespace

TEST_F(SwitcherDesktop, ListsOrdinaryWindowsFrontToBack)
{
    GuiStallProbe probe;
    const auto entries = list();
    probe.stop();
    EXPECT_LT(probe.largestDelayMs(), 100.0);

    // Front to back as the window manager stacks them.
    std::vector<uint32_t> expected;
    for (uint32_t w : stackingFrontFirst())
        for (const auto &e : entries)
            if (e.windowID == w) expected.push_back(w);
    std::vector<uint32_t> got;
    for (const auto &e : entries) got.push_back(e.windowID);
    EXPECT_EQ(got, expected);

    for (size_t i : {0u, 1u, 2u, 3u}) {
        const auto e = find(entries, red->window(i));
        ASSERT_TRUE(e.has_value()) << i;
        EXPECT_EQ(e->id, QStringLiteral("%1-%2").arg(red->pid()).arg(red->window(i)));
        EXPECT_EQ(e->ownerName, "VmPeekRed");
    }
    EXPECT_EQ(find(entries, red->window(0))->title, "Red");
    EXPECT_FALSE(find(entries, blue->window(3)).has_value()) << "kept off the taskbar";
    EXPECT_FALSE(find(entries, blue->window(6)).has_value()) << "the dock";
    const auto minimised = find(entries, blue->window(1));
    ASSERT_TRUE(minimised.has_value());
    EXPECT_TRUE(minimised->isMinimized);
    const auto elsewhere = find(entries, blue->window(2));
    ASSERT_TRUE(elsewhere.has_value());
    EXPECT_FALSE(elsewhere->isOnActiveSpace);
    EXPECT_TRUE(find(entries, red->window(0))->isOnActiveSpace);
    const auto forged = find(entries, blue->window(4));
    ASSERT_TRUE(forged.has_value());
    EXPECT_EQ(forged->title.size(), WindowPeekCapture::kMaxTitleLength);
    // Bounds in points: the primary monitor is 1080 high, one pixel a point.
    EXPECT_EQ(desk::toPixels(find(entries, red->window(0))->bounds), desk::frameOnScreen(red->window(0)));

    // Icons, read after the list: the size nearest 64 of the window's own;
    // none from a forged one.
    bool iconsIn = false;
    services.loadIcons(entries, &context, [&] { iconsIn = true; });
    ASSERT_TRUE(desk::waitUntil([&] { return iconsIn; })) << "the icons never came";
    const QImage icon = services.appIcon(*find(entries, red->window(0)));
    EXPECT_EQ(icon.size(), QSize(64, 64));
    EXPECT_EQ(QColor(icon.pixel(10, 10)), QColor(0, 255, 0));
    // The forged icon is refused (some window managers put their own in its
    // place); whatever is shown is a real icon of sensible size.
    const QImage forgedIcon = services.appIcon(*forged);
    EXPECT_TRUE(forgedIcon.isNull() || (forgedIcon.width() <= 256 && forgedIcon.height() <= 256));
    EXPECT_EQ(services.appIcon(*minimised).size(), QSize(32, 32));
}

TEST_F(SwitcherDesktop, PicturesShowTheWindowsOwnPixels)
{
    const uint32_t redWindow = red->window(0), black = blue->window(0), minimised = blue->window(1);
    list();  // pictures follow a listing, as in every showing
    std::map<uint32_t, QImage> delivered;
    std::optional<WindowPeekThumbnails> result;
    GuiStallProbe probe;
    services.captureThumbnails({redWindow, black, minimised}, 4, {480, 300}, &context,
                               [&](uint32_t id, const QImage &img) { delivered[id] = img; },
                               [&](const WindowPeekThumbnails &r) { result = r; });
    ASSERT_TRUE(desk::waitUntil([&] { return result.has_value(); }));
    probe.stop();
    // How long this thread took to answer is the benchmark's to measure
    // (bench_switcher_core); here it answers every event posted meanwhile.
    EXPECT_EQ(probe.answered(), probe.posted()) << "the GUI thread stopped answering while pictures were taken";
    std::printf("largest GUI delay while pictures were taken: %.1f ms\n", probe.largestDelayMs());

    EXPECT_FALSE(result->captureRefused);
    ASSERT_EQ(result->images.count(redWindow), 1u);
    EXPECT_EQ(result->images.count(black), 0u) << "a black window gives no picture";
    EXPECT_EQ(result->images.count(minimised), 0u) << "a minimised window has no pixels";
    EXPECT_EQ(delivered.size(), result->images.size());
    // The cover lies over the red window's right part; the picture is red
    // there too (the client area's far right, below the title bar).
    const QImage picture = result->images.at(redWindow);
    EXPECT_LE(picture.width(), 480);
    EXPECT_LE(picture.height(), 300);
    // The whole window, not only its title bar.
    EXPECT_GT(picture.height(), 150);
    const QColor covered(picture.pixel(picture.width() - 8, picture.height() / 2));
    EXPECT_GT(covered.red(), 200);
    EXPECT_LT(covered.blue(), 60);

    // Nothing asked, nothing taken: an empty answer is no refusal.
    std::optional<WindowPeekThumbnails> none;
    services.captureThumbnails({}, 4, {480, 300}, &context, {}, [&](const WindowPeekThumbnails &r) { none = r; });
    ASSERT_TRUE(desk::waitUntil([&] { return none.has_value(); }));
    EXPECT_TRUE(none->images.empty());
    EXPECT_FALSE(none->captureRefused);
}

TEST_F(SwitcherDesktop, ActionsHitTheExactWindow)
{
    const auto entries = list();
    const auto first = find(entries, red->window(1));
    const auto second = find(entries, red->window(2));
    ASSERT_TRUE(first && second);
    ASSERT_EQ(first->title, second->title);

    const auto lister = platform::windowList();
    EXPECT_TRUE(act(WindowPeekEntryAction::focus, *second));
    EXPECT_EQ(lister->activeWindow(), red->window(2));
    EXPECT_TRUE(act(WindowPeekEntryAction::focus, *first));
    EXPECT_EQ(lister->activeWindow(), red->window(1));

    EXPECT_TRUE(act(WindowPeekEntryAction::minimize, *second));
    EXPECT_TRUE(desk::waitUntil([&] { return desk::wmState(red->window(2)) == 3; }));
    EXPECT_EQ(desk::wmState(red->window(1)), 1u);
    // Focus brings a minimised window back.
    EXPECT_TRUE(act(WindowPeekEntryAction::focus, *second));
    EXPECT_TRUE(desk::waitUntil([&] { return desk::wmState(red->window(2)) == 1; }));

    EXPECT_TRUE(act(WindowPeekEntryAction::maximize, *first));
    const QRect frame = desk::frameOnScreen(red->window(1));
    EXPECT_GT(frame.width(), 1000);
    EXPECT_GT(frame.height(), 800);

    EXPECT_TRUE(act(WindowPeekEntryAction::close, *second));
    EXPECT_TRUE(desk::waitUntil([&] {
        return red->output().contains(QStringLiteral("closed %1").arg(red->window(2)));
    }));
    EXPECT_TRUE(desk::exists(red->window(1)));
    EXPECT_FALSE(red->output().contains(QStringLiteral("closed %1").arg(red->window(1))));
}

TEST_F(SwitcherDesktop, ThirdsPlaceThreeWindowsSideBySide)
{
    const auto entries = list();
    std::vector<WindowPeekEntry> three;
    for (uint32_t w : {red->window(0), red->window(3), blue->window(0)}) {
        const auto e = find(entries, w);
        ASSERT_TRUE(e.has_value());
        three.push_back(*e);
    }
    const auto screens = platform::screenAreas()->screens();
    ASSERT_FALSE(screens.empty());
    const QRectF area = usableVisibleFrame(screens.front().frame, screens.front().visibleFrame);
    const auto plan = placements(WindowPeekArrangePreset::thirds, three, area, 8);
    ASSERT_EQ(plan.size(), 3u);
    std::optional<int> moved;
    services.applyPlacements(plan, entries, &context, [&](int n) { moved = n; });
    ASSERT_TRUE(desk::waitUntil([&] { return moved.has_value(); }));
    EXPECT_EQ(*moved, 3);
    for (size_t i = 0; i < 3; ++i) {
        const QRect want = desk::toPixels(plan[i].frame);
        const QRect got = desk::frameOnScreen(three[i].windowID);
        EXPECT_LE(std::abs(got.x() - want.x()), 1) << i;
        EXPECT_LE(std::abs(got.y() - want.y()), 1) << i;
        EXPECT_LE(std::abs(got.width() - want.width()), 1) << i;
        EXPECT_LE(std::abs(got.height() - want.height()), 1) << i;
    }
    EXPECT_LT(desk::frameOnScreen(three[0].windowID).x(), desk::frameOnScreen(three[1].windowID).x());
    EXPECT_LT(desk::frameOnScreen(three[1].windowID).x(), desk::frameOnScreen(three[2].windowID).x());
}

namespace {

// What a program does to its own window, done from a connection of the
// test's own: a new title, and its background painted anew.
void retitle(uint32_t window, const QByteArray &title)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    const char *name = "_NET_WM_NAME", *utf8 = "UTF8_STRING";
    auto *n = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    auto *u = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(utf8)), utf8), nullptr);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, n->atom, u->atom, 8, static_cast<uint32_t>(title.size()),
                        title.constData());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(title.size()), title.constData());
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    free(n);
    free(u);
    xcb_disconnect(c);
}

void repaint(uint32_t window, uint32_t rgb)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    xcb_change_window_attributes(c, window, XCB_CW_BACK_PIXEL, &rgb);
    xcb_clear_area(c, 0, window, 0, 0, 0, 0);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
}

// Whether the display server keeps the window's frame off screen (someone
// redirected it): only then can its pixmap be named.
bool keptOffScreen(uint32_t window)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    xcb_window_t frame = window;
    for (;;) {
        auto *tree = xcb_query_tree_reply(c, xcb_query_tree(c, frame), nullptr);
        if (!tree) break;
        const bool top = tree->parent == tree->root;
        const xcb_window_t parent = tree->parent;
        free(tree);
        if (top) break;
        frame = parent;
    }
    free(xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 4), nullptr));
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_generic_error_t *e = xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, frame, pixmap));
    const bool kept = e == nullptr;
    free(e);
    if (kept) xcb_free_pixmap(c, pixmap);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
    return kept;
}

// A compositing manager (metacity's) keeps every window off screen itself.
bool compositorRunning()
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    const char *name = "_NET_WM_CM_S0";
    auto *a = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    auto *owner = a ? xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, a->atom), nullptr) : nullptr;
    const bool running = owner && owner->owner != XCB_WINDOW_NONE;
    free(owner);
    free(a);
    xcb_disconnect(c);
    return running;
}

QColor middle(const QImage &picture) { return picture.isNull() ? QColor() : QColor(picture.pixel(picture.width() / 2, picture.height() * 2 / 3)); }

}  // namespace

TEST_F(SwitcherDesktop, WatchingKeepsTheListAndIconsCurrentAndClosedOnlyMarksPicturesStale)
{
    WindowPeekDesktopServices watching{WindowPeekDesktopServices::desktopPlatform()};
    // A showing of these windows, as the switcher's: changes followed, the
    // stale and missing pictures read, then the showing ends.
    auto show = [&](WindowPeekDesktopServices &s, const std::vector<uint32_t> &ids) {
        s.followChanges(&context, [](uint32_t, const QImage &) {});
        const auto toRead = s.keptPictures(ids, kWindowPeekPictureSize).toRead;
        std::optional<WindowPeekThumbnails> done;
        s.captureThumbnails(toRead, 4, kWindowPeekPictureSize, &context, {},
                            [&](const WindowPeekThumbnails &r) { done = r; });
        EXPECT_TRUE(desk::waitUntil([&] { return done.has_value(); }));
        s.showingEnded();
    };
    watching.setWatching(true);
    ASSERT_TRUE(watching.isWatching());
    auto listWith = [&](WindowPeekDesktopServices &s) {
        std::optional<std::vector<WindowPeekEntry>> got;
        s.listWindows(true, {}, &context, [&](std::vector<WindowPeekEntry> e) { got = std::move(e); });
        EXPECT_TRUE(desk::waitUntil([&] { return got.has_value(); }));
        return got.value_or(std::vector<WindowPeekEntry>{});
    };
    auto same = [](const std::vector<WindowPeekEntry> &a, const std::vector<WindowPeekEntry> &b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto &x, const auto &y) {
                   return x.id == y.id && x.title == y.title && x.ownerName == y.ownerName && x.bundleID == y.bundleID &&
                          x.bounds == y.bounds && x.isMinimized == y.isMinimized &&
                          x.isOnActiveSpace == y.isOnActiveSpace;
               });
    };
    // Once its first reading is in, the kept list is the one read anew.
    std::vector<WindowPeekEntry> kept, fresh;
    EXPECT_TRUE(desk::waitUntil([&] {
        kept = listWith(watching);
        fresh = list();
        return same(kept, fresh);
    })) << kept.size() << " windows kept, " << fresh.size() << " read anew";
    // Icons are there before any are asked for, at the size drawn.
    const auto redEntry = find(kept, red->window(0));
    ASSERT_TRUE(redEntry.has_value());
    EXPECT_TRUE(desk::waitUntil([&] { return watching.appIcon(*redEntry).size() == QSize(64, 64); }));
    // Pictures come with a showing: the red window's (covered in part) and
    // none of the black or the minimised window; kept for the next.
    const uint32_t redWindow = red->window(0), black = blue->window(0), minimised = blue->window(1);
    EXPECT_EQ(watching.keptPictures({redWindow}, kWindowPeekPictureSize).toRead, std::vector<uint32_t>{redWindow});
    show(watching, {redWindow, black, minimised});
    const auto pictures = watching.keptPictures({redWindow, black, minimised}, kWindowPeekPictureSize);
    ASSERT_EQ(pictures.pictures.count(redWindow), 1u);
    EXPECT_GT(middle(pictures.pictures.at(redWindow)).red(), 200);
    EXPECT_EQ(pictures.pictures.count(black), 0u);
    EXPECT_EQ(pictures.pictures.count(minimised), 0u);
    EXPECT_LE(pictures.pictures.at(redWindow).width(), kWindowPeekPictureSize.width());
    EXPECT_LE(pictures.pictures.at(redWindow).height(), kWindowPeekPictureSize.height());

    // A window opened after, renamed, painted anew, then closed.
    auto late = std::make_unique<TestClient>(
        QStringList{"--class", "VmPeekLate", "--window", "Late", "1500", "700", "300", "200", "--color", "00c000"});
    ASSERT_TRUE(late->ok()) << late->why().toStdString();
    const uint32_t lateWindow = late->window(0);
    auto titleOf = [&](uint32_t w) {
        const auto e = find(listWith(watching), w);
        return e ? e->title : QString();
    };
    EXPECT_TRUE(desk::waitUntil([&] { return titleOf(lateWindow) == "Late"; }));
    auto pictureOf = [&](uint32_t w) {
        const auto p = watching.keptPictures({w}, kWindowPeekPictureSize);
        return p.pictures.contains(w) ? p.pictures.at(w) : QImage();
    };
    show(watching, {lateWindow});
    EXPECT_GT(middle(pictureOf(lateWindow)).green(), 150);
    retitle(lateWindow, "Renamed");
    EXPECT_TRUE(desk::waitUntil([&] { return titleOf(lateWindow) == "Renamed"; }));
    // Painted anew while closed: the picture is stale, still shown, and
    // nothing of the window is kept off screen meanwhile.
    if (!compositorRunning()) {
        EXPECT_TRUE(desk::waitUntil([&] { return !keptOffScreen(lateWindow) && !keptOffScreen(redWindow); }))
            << "a window is still kept off screen with the switcher closed";
    }
    repaint(lateWindow, 0xffff00);
    EXPECT_TRUE(desk::waitUntil([&] {
        return watching.keptPictures({lateWindow}, kWindowPeekPictureSize).toRead == std::vector<uint32_t>{lateWindow};
    })) << "the change never made the picture stale";
    EXPECT_GT(middle(pictureOf(lateWindow)).green(), 150) << "the stale picture is shown until a newer one comes";
    EXPECT_LT(middle(pictureOf(lateWindow)).red(), 60) << "read while closed";
    show(watching, {lateWindow});
    const QColor c = middle(pictureOf(lateWindow));
    EXPECT_TRUE(c.red() > 200 && c.green() > 200 && c.blue() < 60) << "the showing did not read the window painted anew";
    late->kill();
    late.reset();
    EXPECT_TRUE(desk::waitUntil([&] { return !find(listWith(watching), lateWindow).has_value(); }));
    EXPECT_TRUE(pictureOf(lateWindow).isNull());
    EXPECT_TRUE(same(listWith(watching), list()));

    // Turned off: nothing followed, nothing kept.
    watching.setWatching(false);
    EXPECT_FALSE(watching.isWatching());
    EXPECT_EQ(watching.keptPictureBytes(), 0u);
    EXPECT_EQ(watching.keptPictures({redWindow}, kWindowPeekPictureSize).toRead, std::vector<uint32_t>{redWindow});
}
