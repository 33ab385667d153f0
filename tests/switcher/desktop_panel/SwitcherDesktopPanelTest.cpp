// The switcher's panel and keyboard grab on the test desktop: real windows
// of another program, the real window list, pictures and window manager.
#include "app/hosts/WindowSwitcherHost.h"
#include "common/StateWait.h"
#include "platform/Displays.h"
#include "platform/Platform.h"
#include "platform/ScreenAreas.h"
#include "platform/SettingsStore.h"
#include "platform/x11/X11KeyboardGrab.h"
#include "platform/x11/X11Keymap.h"
#include "platform/x11/XConnection.h"
#include "switcher/SwitcherController.h"
#include "switcher/SwitcherPanel.h"
#include "switcher/WindowPeekDesktopServices.h"
#include "switcher/WindowPeekPreferences.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <dlfcn.h>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace {

// Waits for a state, until it holds (a shorter span only for a negative wait).
template <typename Condition>
bool pumpUntil(Condition condition, int timeoutMs = statewait::untilItHolds())
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);  // between two looks
    }
    return true;
}

void roundTrip(XConnection &c)
{
    XReply<xcb_get_input_focus_reply_t> r(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// A key held down or let go through XTest.
void fakeKey(XConnection &c, xkb_keysym_t sym, bool press)
{
    using Fake = xcb_void_cookie_t (*)(xcb_connection_t *, uint8_t, uint8_t, uint32_t, xcb_window_t, int16_t, int16_t,
                                       uint8_t);
    static Fake fake = [] {
        void *lib = dlopen("libxcb-xtest.so.0", RTLD_NOW);
        return lib ? reinterpret_cast<Fake>(dlsym(lib, "xcb_test_fake_input")) : nullptr;
    }();
    ASSERT_NE(fake, nullptr);
    X11Keymap keymap(c.get());
    fake(c, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keymap.keyCodeForKeysym(sym).value_or(0), XCB_CURRENT_TIME,
         XCB_NONE, 0, 0, 0);
    roundTrip(c);
}

// Takes the keyboard for `c`; the release of another connection's grab
// reaches the server on its own time, so this asks until it gets it.
bool takeKeyboard(XConnection &c)
{
    return pumpUntil([&] {
        XReply<xcb_grab_keyboard_reply_t> r(xcb_grab_keyboard_reply(
            c, xcb_grab_keyboard(c, 0, c.root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr));
        return r && r->status == XCB_GRAB_STATUS_SUCCESS;
    });
}

TEST(SwitcherKeyboardGrab, HoldsTheKeyboardUntilEndedAndReadsTheLiveModifiers)
{
    XConnection other;
    ASSERT_TRUE(other.ok());
    X11KeyboardGrab grab;
    ASSERT_TRUE(grab.isAvailable());
    QSignalSpy started(&grab, &KeyboardGrab::started);
    QSignalSpy modifiers(&grab, &KeyboardGrab::modifiersChanged);

    // Alt went down before the grab began: the first report says so.
    fakeKey(other, XKB_KEY_Alt_L, true);
    grab.begin();
    ASSERT_TRUE(pumpUntil([&] { return !started.isEmpty(); })) << "the grab never started";
    ASSERT_TRUE(pumpUntil([&] { return grab.heldModifiers() == InputModifier::option; }));

    // While held, no other client gets the keyboard.
    XReply<xcb_grab_keyboard_reply_t> refused(xcb_grab_keyboard_reply(
        other, xcb_grab_keyboard(other, 0, other.root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, XCB_GRAB_STATUS_ALREADY_GRABBED);

    // Letting go of Alt is heard, and keys come to the grab.
    QSignalSpy keys(&grab, &KeyboardGrab::keyEvent);
    fakeKey(other, XKB_KEY_Tab, true);
    fakeKey(other, XKB_KEY_Tab, false);
    fakeKey(other, XKB_KEY_Alt_L, false);
    ASSERT_TRUE(pumpUntil([&] { return grab.heldModifiers() == 0 && keys.count() >= 2; }));
    const auto press = keys.at(0).at(0).value<GrabbedKeyEvent>();
    EXPECT_TRUE(press.press);
    EXPECT_EQ(press.keyName, QStringLiteral("Tab"));
    EXPECT_EQ(press.modifiers, InputModifier::option);
    EXPECT_GT(press.timeMs, 0);

    grab.end();
    EXPECT_TRUE(takeKeyboard(other)) << "the keyboard stayed grabbed after the end";
    xcb_ungrab_keyboard(other, XCB_CURRENT_TIME);
    roundTrip(other);
}

// Alt let go just after the grab was asked for: the answer to the state
// question (Alt held) and the notice of the release arrive together, and
// the older of the two must not win. A switcher that believed Alt still
// held would stay up after the user let go.
TEST(SwitcherKeyboardGrab, AModifierLetGoWhileTheGrabIsAskedForIsNotReadBackAsHeld)
{
    XConnection other;
    fakeKey(other, XKB_KEY_Alt_L, true);
    X11KeyboardGrab grab;
    ASSERT_TRUE(pumpUntil([&] { return grab.heldModifiers() == InputModifier::option; }));
    QSignalSpy started(&grab, &KeyboardGrab::started);
    grab.begin();
    fakeKey(other, XKB_KEY_Alt_L, false);
    ASSERT_TRUE(pumpUntil([&] { return !started.isEmpty(); })) << "the grab never started";
    // A negative wait: whatever is still on its way may arrive, and must
    // leave Alt up.
    pumpUntil([] { return false; }, 200);
    EXPECT_EQ(grab.heldModifiers(), 0u) << "a released Alt was read back as held";
    grab.end();
    roundTrip(other);
}

TEST(SwitcherKeyboardGrab, WaitsOutAnotherHolderThenIsRefused)
{
    XConnection other;
    XReply<xcb_grab_keyboard_reply_t> held(xcb_grab_keyboard_reply(
        other, xcb_grab_keyboard(other, 0, other.root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr));
    ASSERT_TRUE(held && held->status == XCB_GRAB_STATUS_SUCCESS);
    X11KeyboardGrab grab;
    QSignalSpy started(&grab, &KeyboardGrab::started);
    QSignalSpy refused(&grab, &KeyboardGrab::refused);
    grab.begin();
    // A negative wait: while the other client holds the keyboard the grab
    // neither starts nor gives up. Then it lets go, and the repeated
    // request gets it.
    pumpUntil([] { return false; }, 200);
    EXPECT_TRUE(started.isEmpty()) << "started while another client held the keyboard";
    EXPECT_TRUE(refused.isEmpty()) << "gave up at once instead of asking again";
    xcb_ungrab_keyboard(other, XCB_CURRENT_TIME);
    roundTrip(other);
    ASSERT_TRUE(pumpUntil([&] { return !started.isEmpty() || !refused.isEmpty(); }));
    EXPECT_EQ(started.count(), 1);
    grab.end();

    // Held for good: refused, and nothing is left asking.
    ASSERT_TRUE(takeKeyboard(other)) << "the keyboard stayed grabbed after the end";
    grab.begin();
    ASSERT_TRUE(pumpUntil([&] { return !refused.isEmpty(); }));
    EXPECT_FALSE(grab.isActive());
    xcb_ungrab_keyboard(other, XCB_CURRENT_TIME);
    roundTrip(other);
}

// A colour of its own for each window, so a picture shows whose it is.
QColor colour(int i) { return QColor::fromHsv((i * 36) % 360, 150, 230); }

struct Client {
    QProcess process;
    std::vector<uint32_t> ids;
    bool start(int count)
    {
        QStringList args{QStringLiteral("--class"), QStringLiteral("VmPanelClient")};
        for (int i = 0; i < count; ++i)
            args << QStringLiteral("--window") << QStringLiteral("Window %1").arg(i + 1)
                 << QString::number(40 + (i % 5) * 110) << QString::number(60 + (i / 5) * 120) << QStringLiteral("320")
                 << QStringLiteral("220") << QStringLiteral("--color") << colour(i).name().mid(1)
                 << QStringLiteral("--icon") << QStringLiteral("32") << QStringLiteral("32")
                 << colour(i).darker(160).name().mid(1);
        return start(args);
    }
    // The windows the arguments describe, each printed id kept, once the
    // client says it is ready (however long a busy machine takes to send
    // megabytes of icons) and the window manager shows them all; false when
    // the client ended without saying so.
    bool start(const QStringList &args)
    {
        process.start(QStringLiteral(VM_WINDOW_CLIENT), args);
        if (!process.waitForStarted()) return false;
        QByteArray out;
        const auto ready = [&] { return out.contains("ready"); };
        while (!ready() && process.waitForReadyRead(-1)) out += process.readAllStandardOutput();
        out += process.readAllStandardOutput();
        if (!ready()) return false;
        for (const QByteArray &line : out.split('\n'))
            if (bool ok = false; line.trimmed().toUInt(&ok, 0), ok) ids.push_back(line.trimmed().toUInt(nullptr, 0));
        return ids.size() == size_t(args.count(QStringLiteral("--window"))) && pumpUntil([&] { return managedAndShown(); });
    }
    // Every window listed by the window manager and shown (WM_STATE normal).
    bool managedAndShown()
    {
        XConnection &c = XConnection::forThisThread();
        auto listed = x11::cardinals(c, c.root(), c.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
        std::sort(listed.begin(), listed.end());
        for (uint32_t id : ids) {
            if (!std::binary_search(listed.begin(), listed.end(), id)) return false;
            const auto state = x11::cardinals(c, id, c.atom("WM_STATE"), c.atom("WM_STATE"));
            if (state.empty() || state[0] != 1) return false;
        }
        return true;
    }
    ~Client()
    {
        process.closeWriteChannel();
        process.terminate();
        process.waitForFinished(3000);
    }
};

// The application's switcher on this desktop, its settings in a folder of its own.
struct SwitcherOnDesktop {
    QTemporaryDir dir;
    WindowSwitcherHost host{std::make_shared<SettingsStore>(dir.filePath(QStringLiteral("settings.conf"))), nullptr,
                            nullptr};
};

QStringList netWmState(XConnection &c, uint32_t window)
{
    QStringList names;
    for (uint32_t atom : x11::cardinals(c, window, c.atom("_NET_WM_STATE"), XCB_ATOM_ATOM)) {
        XReply<xcb_get_atom_name_reply_t> name(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr));
        if (name)
            names << QString::fromLatin1(xcb_get_atom_name_name(name.get()), xcb_get_atom_name_name_length(name.get()));
    }
    return names;
}

// Ten windows of another program: the panel comes up centred on the work
// area of the monitor under the pointer, above everything and on every
// desktop, and every tile gets its window's picture.
TEST(SwitcherPanelOnDesktop, ShowsTenWindowsWithPicturesOnTheScreenUnderThePointer)
{
    Client client;
    ASSERT_TRUE(client.start(10));
    auto areas = platform::screenAreas()->screens();
    ASSERT_GE(areas.size(), 1u);
    auto displays = platform::displays();
    const CoordinateSpace space = CoordinateSpace::fromDisplays(displays->displays());
    // The pointer onto the last monitor (the second one on the test desktop).
    const ScreenArea target = areas.back();
    XConnection c;
    const QRectF targetPixels = space.toPixels(target.frame);
    xcb_warp_pointer(c, XCB_NONE, c.root(), 0, 0, 0, 0, int16_t(targetPixels.center().x()),
                     int16_t(targetPixels.center().y()));
    roundTrip(c);

    SwitcherOnDesktop rig;
    WindowSwitcherHost &host = rig.host;
    WindowPeekController &controller = host.controller();
    QSignalSpy pictures(&controller, &WindowPeekController::picturesLoaded);
    host.present(std::nullopt);
    ASSERT_TRUE(pumpUntil([&] { return controller.panel() != nullptr; })) << "no panel";
    WindowPeekPanel *panel = controller.panel();
    const auto id = static_cast<uint32_t>(panel->winId());
    ASSERT_TRUE(pumpUntil([&] { return platform::overlayWindows().isViewable(id); }));
    ASSERT_TRUE(pumpUntil([&] { return !pictures.isEmpty(); })) << "the pictures never came";
    QCoreApplication::processEvents();

    ASSERT_EQ(controller.session()->filtered.size(), 10u);
    EXPECT_FALSE(controller.isSearchFieldFocused())
        << "the search field took the keys when the panel came up; Super+A and the arrows would go to it";
    for (const auto &entry : controller.session()->filtered) {
        auto *tile = panel->findChild<QWidget *>(QStringLiteral("windowPeekTile-") + entry.id);
        ASSERT_NE(tile, nullptr) << entry.id.toStdString();
        EXPECT_EQ(tile->accessibleDescription(), QStringLiteral("window preview")) << entry.title.toStdString();
        // Each tile's picture is its own window's, not a neighbour's that
        // lies over it.
        const int index = entry.title.mid(7).toInt() - 1;
        const QImage picture = controller.thumbnailCache().value(entry.windowID);
        ASSERT_FALSE(picture.isNull());
        const QColor centre = picture.pixelColor(picture.width() / 2, picture.height() / 2);
        const int apart = std::abs(centre.hue() - colour(index).hue()) % 360;
        EXPECT_LT(std::min(apart, 360 - apart), 8) << entry.title.toStdString();
    }
    const QRectF work = space.toPixels(target.visibleFrame.isEmpty() ? target.frame : target.visibleFrame);
    const QRect frame = panel->frameGeometry();
    EXPECT_NEAR(frame.center().x(), work.center().x(), 3) << "not centred on the monitor under the pointer";
    EXPECT_NEAR(frame.center().y(), work.center().y(), 3);

    const QStringList states = netWmState(c, id);
    for (const char *state : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})
        EXPECT_TRUE(states.contains(QLatin1String(state))) << state << " missing: " << states.join(' ').toStdString();
    const auto desktop = x11::cardinals(c, id, c.atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL);
    ASSERT_FALSE(desktop.empty());
    EXPECT_EQ(desktop[0], 0xFFFFFFFFu) << "not on every desktop";
    EXPECT_EQ(panel->isTranslucent(), platform::overlayWindows().compositorRunning());

    // The picture of the panel, for the documentation, when asked for.
    if (const QByteArray out = qgetenv("VELLUMARK_SWITCHER_SCREENSHOT"); !out.isEmpty())
        panel->grab().save(QString::fromLocal8Bit(out));

    host.dismiss(false);
    EXPECT_TRUE(pumpUntil([&] { return !platform::overlayWindows().isViewable(id); }));
}

// Five hundred windows of another program: when the panel maps, every one
// of them is listed with its title (nothing waits for pictures or icons),
// and afterwards every window's picture arrives.
TEST(SwitcherPanelOnDesktop, FiveHundredWindowsAreAllListedWhenThePanelMapsAndEveryPictureArrives)
{
    constexpr int kWindows = 500;
    QStringList args{QStringLiteral("--class"), QStringLiteral("VmManyClient")};
    for (int i = 0; i < kWindows; ++i)
        args << QStringLiteral("--window") << QStringLiteral("Many %1").arg(i + 1) << QString::number(20 + (i % 25) * 30)
             << QString::number(20 + (i / 25) * 24) << QStringLiteral("96") << QStringLiteral("72")
             << QStringLiteral("--color") << colour(i).name().mid(1);
    Client client;
    ASSERT_TRUE(client.start(args)) << "the window manager never took in all the windows";

    SwitcherOnDesktop rig;
    WindowSwitcherHost &host = rig.host;
    WindowPeekController &controller = host.controller();
    QStringList titlesAtMapping;
    QObject::connect(&controller, &WindowPeekController::panelShown, [&] {
        for (const auto &entry : controller.session()->filtered)
            if (entry.title.startsWith(QLatin1String("Many "))) titlesAtMapping << entry.displayTitle();
    });
    QSignalSpy pictures(&controller, &WindowPeekController::picturesLoaded);
    host.present(std::nullopt);
    ASSERT_TRUE(pumpUntil([&] { return controller.panel() != nullptr; })) << "no panel";
    const auto id = static_cast<uint32_t>(controller.panel()->winId());
    ASSERT_TRUE(pumpUntil([&] { return platform::overlayWindows().isViewable(id); })) << "the panel never mapped";
    EXPECT_EQ(titlesAtMapping.size(), kWindows) << "not every window was in the panel when it mapped";
    EXPECT_TRUE(titlesAtMapping.contains(QStringLiteral("Many 1")));
    EXPECT_TRUE(titlesAtMapping.contains(QStringLiteral("Many 500")));

    ASSERT_TRUE(pumpUntil([&] { return !pictures.isEmpty(); })) << "the pictures never all came";
    int missing = 0;
    for (uint32_t window : client.ids) missing += controller.thumbnailCache().contains(window) ? 0 : 1;
    EXPECT_EQ(missing, 0) << missing << " of " << kWindows << " windows got no picture";
    host.dismiss(false);
    EXPECT_TRUE(pumpUntil([&] { return !platform::overlayWindows().isViewable(id); }));
}

// While the switcher is turned on it keeps every window's picture between
// showings: the second showing maps with each window's picture already in
// its tile. Turned off in its settings, it follows nothing and keeps nothing.
TEST(SwitcherPanelOnDesktop, ASecondShowingMapsWithEveryPictureAndTurnedOffNothingIsKept)
{
    Client client;
    ASSERT_TRUE(client.start(10));
    QTemporaryDir dir;
    auto store = std::make_shared<SettingsStore>(dir.filePath(QStringLiteral("settings.conf")));
    WindowSwitcherHost host(store, nullptr, nullptr);
    WindowPeekController &controller = host.controller();
    ASSERT_TRUE(host.services().isWatching()) << "a switcher turned on follows the windows";
    auto showAndDismiss = [&] {
        QSignalSpy pictures(&controller, &WindowPeekController::picturesLoaded);
        host.present(std::nullopt);
        EXPECT_TRUE(pumpUntil([&] { return controller.panel() != nullptr; })) << "no panel";
        if (!controller.panel()) return;
        const auto id = static_cast<uint32_t>(controller.panel()->winId());
        EXPECT_TRUE(pumpUntil([&] { return platform::overlayWindows().isViewable(id); }));
        EXPECT_TRUE(pumpUntil([&] { return !pictures.isEmpty(); })) << "the pictures never came";
        host.dismiss(false);
        EXPECT_TRUE(pumpUntil([&] { return !platform::overlayWindows().isViewable(id); }));
    };
    showAndDismiss();
    int picturesAtMapping = -1;
    QObject::connect(&controller, &WindowPeekController::panelShown, [&] {
        picturesAtMapping = 0;
        for (uint32_t window : client.ids) picturesAtMapping += controller.thumbnailCache().contains(window) ? 1 : 0;
    });
    controller.purgeCaches();
    showAndDismiss();
    EXPECT_EQ(picturesAtMapping, 10) << "the second showing mapped without the pictures kept from the first";
    EXPECT_GT(host.services().keptPictureBytes(), 0u);

    WindowPeekPreferences off = WindowPeekPreferences::defaults();
    off.enabled = false;
    WindowPeekPreferences::save(off, *store);
    // What the coordinator calls once preferences are saved.
    host.startExtraShortcuts();
    EXPECT_FALSE(host.services().isWatching());
    EXPECT_EQ(host.services().keptPictureBytes(), 0u);
}

// Windows offering megabytes of icons: each tile gets the icon of the size
// it draws (64 pixels here, beside two of 1024), and one that offers only a
// huge icon still gets it, brought down to that size.
TEST(SwitcherPanelOnDesktop, EachWindowGetsTheIconOfTheSizeDrawn)
{
    QStringList args{QStringLiteral("--class"), QStringLiteral("VmIconClient")};
    for (int i = 0; i < 8; ++i)
        args << QStringLiteral("--window") << QStringLiteral("Icons %1").arg(i + 1) << QString::number(40 + i * 40)
             << QStringLiteral("80") << QStringLiteral("200") << QStringLiteral("150") << QStringLiteral("--icon")
             << QStringLiteral("1024") << QStringLiteral("1024") << QStringLiteral("101010") << QStringLiteral("--icon")
             << QStringLiteral("64") << QStringLiteral("64") << colour(i).name().mid(1) << QStringLiteral("--icon")
             << QStringLiteral("1024") << QStringLiteral("1024") << QStringLiteral("202020");
    args << QStringLiteral("--window") << QStringLiteral("Only huge") << QStringLiteral("400") << QStringLiteral("300")
         << QStringLiteral("200") << QStringLiteral("150") << QStringLiteral("--icon") << QStringLiteral("1024")
         << QStringLiteral("1024") << QStringLiteral("303030");
    Client client;
    ASSERT_TRUE(client.start(args));

    SwitcherOnDesktop rig;
    WindowSwitcherHost &host = rig.host;
    WindowPeekController &controller = host.controller();
    QSignalSpy icons(&controller, &WindowPeekController::iconsLoaded);
    host.present(std::nullopt);
    ASSERT_TRUE(pumpUntil([&] { return !icons.isEmpty(); })) << "the icons never came";
    ASSERT_TRUE(controller.session().has_value());
    int checked = 0;
    for (const auto &entry : controller.session()->entries) {
        if (!entry.title.startsWith(QLatin1String("Icons ")) && entry.title != QLatin1String("Only huge")) continue;
        const QImage icon = controller.appIcon(entry);
        ASSERT_FALSE(icon.isNull()) << entry.title.toStdString();
        if (entry.title == QLatin1String("Only huge")) {
            EXPECT_EQ(icon.size(), QSize(64, 64));
            EXPECT_EQ(icon.pixelColor(32, 32).rgb(), QColor(0x30, 0x30, 0x30).rgb());
        } else {
            EXPECT_EQ(icon.size(), QSize(64, 64)) << entry.title.toStdString();
            EXPECT_EQ(icon.pixelColor(32, 32).rgb(), colour(entry.title.mid(6).toInt() - 1).rgb())
                << entry.title.toStdString();
        }
        ++checked;
    }
    EXPECT_EQ(checked, 9);
    host.dismiss(false);
}

}  // namespace
