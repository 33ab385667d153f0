#include "XTestKeyboard.h"
#include "common/StateWait.h"
#include "hotkeys/GlobalHotkeyMonitor.h"
#include "hotkeys/SystemHotkeyCenter.h"
#include "platform/x11/X11KeyGrabber.h"

#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

// Failure messages name actions by their raw value.
inline void PrintTo(HotkeyAction a, std::ostream *os) { *os << hotkeyaction::rawValue(a).toStdString(); }
inline void PrintTo(const QHash<QString, HotkeyUnavailability> &why, std::ostream *os)
{
    QStringList lines;
    for (auto it = why.begin(); it != why.end(); ++it)
        lines << it.key() + ": " + QString::number(int(it->refusal)) + (it->sameKeyAs.isEmpty() ? "" : " " + it->sameKeyAs);
    lines.sort();
    *os << lines.join(", ").toStdString();
}

namespace {

using A = HotkeyAction;
const HotkeyModifiers ctrlAlt{HotkeyModifiers::control(), HotkeyModifiers::option()};
// The halves' default modifiers: Ctrl+Alt+Super, off the desktops' workspace keys.
const HotkeyModifiers halves{HotkeyModifiers::control(), HotkeyModifiers::option(), HotkeyModifiers::command()};

// Another X client: grabs combinations the way another program would.
class OtherClient {
public:
    bool grab(xcb_keycode_t key, uint16_t mask)
    {
        auto cookie = xcb_grab_key_checked(conn, 0, conn.root(), mask, key, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        XReply<xcb_generic_error_t> error(xcb_request_check(conn, cookie));
        return !error;
    }
    void ungrab(xcb_keycode_t key, uint16_t mask)
    {
        xcb_ungrab_key(conn, key, conn.root(), mask);
        XReply<xcb_get_input_focus_reply_t> r(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
    }
    XConnection conn;
};

class HotkeyDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kb.ok()) << "needs the test desktop";
        center = std::make_unique<SystemHotkeyCenter>(std::make_unique<X11KeyGrabber>());
        ASSERT_TRUE(center->grabber().isAvailable());
        monitor = std::make_unique<GlobalHotkeyMonitor>(*center);
        monitor->onAction = [this](HotkeyAction a) { fired.push_back(a); };
        monitor->onRegistrationChange = [this](const QSet<QString> &s) { reports.push_back(s); };
    }
    void TearDown() override
    {
        kb.setNumLock(false);
        kb.setCapsLock(false);
    }

    // Clicks a combination and waits for the next action to arrive.
    std::optional<A> clickAndWait(xcb_keycode_t key, HotkeyModifiers mods)
    {
        const size_t before = fired.size();
        kb.click(key, mods);
        if (!QTest::qWaitFor([&] { return fired.size() > before; }, statewait::untilItHolds())) return std::nullopt;
        return fired.back();
    }
    std::optional<A> clickAndWait(const char *name, HotkeyModifiers mods)
    {
        return clickAndWait(kb.keyCode(QString::fromUtf8(name)), mods);
    }
    // Clicks a combination that must do nothing: a bound one clicked after it
    // arrives alone, since the server delivers in order.
    void expectNothingFrom(xcb_keycode_t key, HotkeyModifiers mods)
    {
        const size_t before = fired.size();
        kb.click(key, mods);
        ASSERT_EQ(clickAndWait("c", ctrlAlt), A::snapCenter);
        EXPECT_EQ(fired.size(), before + 1);
    }

    XTestKeyboard kb;
    std::unique_ptr<SystemHotkeyCenter> center;
    std::unique_ptr<GlobalHotkeyMonitor> monitor;
    std::vector<A> fired;
    std::vector<QSet<QString>> reports;
};

}  // namespace

TEST_F(HotkeyDesktop, DefaultsRegisterAndFireWithAnyLockKeyOn)
{
    monitor->start();
    EXPECT_TRUE(monitor->isRunning());
    EXPECT_TRUE(monitor->isMonitoringGlobally());
    EXPECT_EQ(monitor->registeredIDs().size(), 41);  // capturePreviousArea has no key
    EXPECT_TRUE(monitor->unavailableBindingIDs().isEmpty());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].isEmpty());

    struct Case {
        const char *key;
        int mods;
        A action;
    };
    const std::vector<Case> cases{
        {"1", 12, A::captureArea},       {"left", 11, A::snapLeftHalf},     {"return", 3, A::snapMaximize},
        {"tab", 2, A::openWindowPeek},   {"[", 3, A::snapCycleLeft},       {"s", 15, A::snapUnstash},
        {"s", 11, A::snapStash},         {"delete", 11, A::snapRestore},    {"=", 3, A::snapLarger},
        {"n", 11, A::snapNextDisplay}, {"r", 13, A::recordToggle},
    };
    struct Locks {
        bool num;
        bool caps;
    };
    for (Locks locks : {Locks{false, false}, Locks{true, false}, Locks{false, true}, Locks{true, true}}) {
        kb.setNumLock(locks.num);
        kb.setCapsLock(locks.caps);
        ASSERT_EQ(kb.numLockOn(), locks.num);
        ASSERT_EQ(kb.capsLockOn(), locks.caps);
        for (const Case &c : cases)
            EXPECT_EQ(clickAndWait(c.key, HotkeyModifiers(c.mods)), c.action)
                << c.key << " " << c.mods << " num " << locks.num << " caps " << locks.caps;
    }
}

TEST_F(HotkeyDesktop, AHeldKeyFiresOnce)
{
    monitor->start();
    // Held well past the server's auto-repeat delay (the pace of the input:
    // the user keeps the key down that long).
    kb.click(kb.keyCode("m"), ctrlAlt, 1500);
    ASSERT_EQ(clickAndWait("c", ctrlAlt), A::snapCenter);
    EXPECT_EQ(fired, (std::vector<A>{A::snapCycleMaximize, A::snapCenter}));
}

TEST_F(HotkeyDesktop, StopReleasesEveryCombination)
{
    monitor->start();
    ASSERT_EQ(center->registrationCount(), 41);
    monitor->stop();
    EXPECT_FALSE(monitor->isRunning());
    EXPECT_FALSE(monitor->isMonitoringGlobally());
    EXPECT_TRUE(monitor->registeredIDs().isEmpty());
    EXPECT_EQ(center->registrationCount(), 0);
    EXPECT_EQ(reports.size(), 1u);  // stop reports nothing

    // Nothing fires any more: a sentinel registered on the centre arrives alone.
    int sentinel = 0;
    const xcb_keycode_t z = kb.keyCode("z");
    ASSERT_TRUE(center->registerHotkey(z, ctrlAlt.x11Modifiers(), [&] { ++sentinel; }));
    kb.click(kb.keyCode("1"), HotkeyModifiers(12));
    kb.click(kb.keyCode("left"), halves);
    kb.click(z, ctrlAlt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sentinel == 1; }, statewait::untilItHolds()));
    EXPECT_TRUE(fired.empty());

    // And another program can take them, with or without lock keys.
    OtherClient other;
    const uint16_t numLock = X11Keymap(other.conn.get()).numLockMask();
    for (uint16_t lock : {uint16_t(0), uint16_t(XCB_MOD_MASK_LOCK), numLock}) {
        EXPECT_TRUE(other.grab(kb.keyCode("1"), HotkeyModifiers(12).x11Modifiers() | lock));
        EXPECT_TRUE(other.grab(kb.keyCode("left"), halves.x11Modifiers() | lock));
    }

    // start and stop alternate: a second start registers again, but those two
    // are held now.
    monitor->start();
    monitor->start();
    EXPECT_EQ(center->registrationCount(), 41 - 2 + 1);  // the sentinel too
    EXPECT_EQ(monitor->unavailableBindingIDs(), (QSet<QString>{"captureArea", "snapLeftHalf"}));
    EXPECT_EQ(reports.back(), monitor->unavailableBindingIDs());
}

TEST_F(HotkeyDesktop, ACombinationHeldElsewhereIsReportedAndTheRestWork)
{
    OtherClient other;
    const xcb_keycode_t left = kb.keyCode("left");
    // The other program holds it only with no lock key on.
    ASSERT_TRUE(other.grab(left, halves.x11Modifiers()));
    monitor->start();
    EXPECT_EQ(monitor->unavailableBindingIDs(), QSet<QString>{"snapLeftHalf"});
    EXPECT_EQ(reports.back(), QSet<QString>{"snapLeftHalf"});
    EXPECT_EQ(monitor->registeredIDs().size(), 40);
    EXPECT_TRUE(monitor->isMonitoringGlobally());
    EXPECT_EQ(clickAndWait("left", HotkeyModifiers(15)), A::snapFillLeft);
    EXPECT_EQ(clickAndWait("right", halves), A::snapRightHalf);
    expectNothingFrom(left, halves);

    // The grabs made before the refusal were undone: the lock-key variants are free.
    OtherClient third;
    EXPECT_TRUE(third.grab(left, halves.x11Modifiers() | XCB_MOD_MASK_LOCK));
    EXPECT_TRUE(third.grab(left, halves.x11Modifiers() | X11Keymap(third.conn.get()).numLockMask()));

    // Once it's released, the next pass gets it.
    other.ungrab(left, halves.x11Modifiers());
    third.ungrab(left, halves.x11Modifiers() | XCB_MOD_MASK_LOCK);
    third.ungrab(left, halves.x11Modifiers() | X11Keymap(third.conn.get()).numLockMask());
    monitor->registerAll();
    EXPECT_TRUE(monitor->unavailableBindingIDs().isEmpty());
    EXPECT_TRUE(reports.back().isEmpty());
    EXPECT_EQ(clickAndWait("left", halves), A::snapLeftHalf);
}

TEST_F(HotkeyDesktop, CentreIdentifiersAndCombinationsHeldInProcess)
{
    EXPECT_EQ(center->nextID(), 1u);
    const xcb_keycode_t f = kb.keyCode("f");
    const xcb_keycode_t g = kb.keyCode("g");
    const uint16_t mask = ctrlAlt.x11Modifiers();
    int fHits = 0;
    EXPECT_EQ(center->registerHotkey(f, mask, [&] { ++fHits; }), 1u);
    // The server accepts a client's second grab silently; the centre refuses it.
    auto again = center->registerHotkey(f, mask, [] {});
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), HotkeyRegistrationError::heldByThisProgram);
    EXPECT_EQ(center->registerHotkey(g, mask, [] {}), 3u);  // id 2 was used up

    OtherClient other;
    const xcb_keycode_t x = kb.keyCode("x");
    ASSERT_TRUE(other.grab(x, mask));
    auto held = center->registerHotkey(x, mask, [] {});
    ASSERT_FALSE(held);
    EXPECT_EQ(held.error(), HotkeyRegistrationError::unavailable);
    EXPECT_EQ(center->registerHotkey(kb.keyCode("v"), mask, [] {}), 5u);
    auto invalid = center->registerHotkey(3, mask, [] {});
    ASSERT_FALSE(invalid);
    EXPECT_EQ(invalid.error(), HotkeyRegistrationError::invalidKey);
    EXPECT_EQ(center->nextID(), 7u);

    // A second monitor on the same centre (the switcher's own shortcuts) shares
    // the counter and can't take what the first one holds.
    monitor->start();
    GlobalHotkeyMonitor second(*center);
    HotkeyRegistry extra;
    extra.bindings = {HotkeyBinding{"slot-1", A::openWindowPeek, "tab", HotkeyModifiers(2)},
                      HotkeyBinding{"slot-2", A::openWindowPeek, "o", ctrlAlt}};
    second.registry = extra;
    second.start();
    EXPECT_EQ(second.unavailableBindingIDs(), QSet<QString>{"slot-1"});
    ASSERT_EQ(second.registeredIDs().size(), 1);
    EXPECT_GT(second.registeredIDs().first(), monitor->registeredIDs().last());

    // A monitor that goes away takes its grabs with it.
    {
        GlobalHotkeyMonitor third(*center);
        third.registry.bindings = {HotkeyBinding{"slot-3", A::openWindowPeek, "l", ctrlAlt}};
        third.start();
        EXPECT_EQ(third.registeredIDs().size(), 1);
    }
    OtherClient after;
    EXPECT_TRUE(after.grab(kb.keyCode("l"), mask));

    // A press whose registration is gone by the time it's read does nothing.
    kb.click(f, ctrlAlt);
    center->unregisterHotkey(1);
    center->unregisterHotkey(1);  // unknown ids are ignored
    center->unregisterHotkey(999);
    ASSERT_EQ(clickAndWait("c", ctrlAlt), A::snapCenter);
    EXPECT_EQ(fHits, 0);
}

TEST_F(HotkeyDesktop, ReRegisteringUsesNewIdentifiersAndTheNewBinding)
{
    monitor->start();
    const QList<uint32_t> first = monitor->registeredIDs();
    HotkeyRegistry changed;
    changed.upsert(HotkeyBinding{"snapCenter", A::snapCenter, "b", ctrlAlt});
    monitor->registry = changed;
    monitor->registerAll();
    ASSERT_EQ(monitor->registeredIDs().size(), 41);
    for (uint32_t id : first) EXPECT_FALSE(center->isRegistered(id));
    EXPECT_GT(monitor->registeredIDs().first(), first.last());
    EXPECT_EQ(center->registrationCount(), 41);
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_TRUE(reports.back().isEmpty());

    const size_t before = fired.size();
    kb.click(kb.keyCode("c"), ctrlAlt);  // no longer bound
    EXPECT_EQ(clickAndWait("b", ctrlAlt), A::snapCenter);
    EXPECT_EQ(fired.size(), before + 1);
}

TEST_F(HotkeyDesktop, ALayoutSwitchRegistersCharacterKeysAgain)
{
    HotkeyRegistry r;
    r.upsert(HotkeyBinding{"custom-z", A::openHistory, "z", ctrlAlt});
    r.upsert(HotkeyBinding{"custom-oe", A::allInOne, QString::fromUtf8("ö"), ctrlAlt});
    monitor->registry = r;
    monitor->start();
    monitor->start();  // one observer only
    ASSERT_EQ(monitor->unavailableBindingIDs(), QSet<QString>{"custom-oe"});  // a US keyboard has no ö
    const xcb_keycode_t usZ = 52, deZ = 29;
    ASSERT_EQ(kb.keyCode("z"), usZ);
    EXPECT_EQ(clickAndWait(usZ, ctrlAlt), A::openHistory);

    // The same map announced again (as when another keyboard starts typing)
    // changes no key: no pass, so no press in flight is dropped.
    const size_t passes = reports.size();
    ASSERT_TRUE(runCommand("setxkbmap", {"us"}));
    // A negative wait: the grabber merges a burst of notifications for
    // 30 ms before it reads the map; a pass would come well within this.
    QTest::qWait(300);
    EXPECT_EQ(reports.size(), passes);

    ASSERT_TRUE(runCommand("setxkbmap", {"de"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports.size() > passes; }, statewait::untilItHolds()));
    // A negative wait: a late notice of the same switch must not start a
    // second pass.
    QTest::qWait(300);
    EXPECT_EQ(reports.size(), passes + 1);
    // ö is typeable now; [ and ] need AltGr on a German keyboard.
    EXPECT_EQ(monitor->unavailableBindingIDs(), (QSet<QString>{"snapCycleLeft", "snapCycleRight"}));
    kb.reload();
    ASSERT_EQ(kb.keyCode("z"), deZ);
    EXPECT_EQ(clickAndWait(deZ, ctrlAlt), A::openHistory);
    EXPECT_EQ(clickAndWait(kb.keyCode(QString::fromUtf8("ö")), ctrlAlt), A::allInOne);
    expectNothingFrom(usZ, ctrlAlt);  // that key types y now

    const size_t passesDe = reports.size();
    ASSERT_TRUE(runCommand("setxkbmap", {"us"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports.size() > passesDe; }, statewait::untilItHolds()));
    kb.reload();
    EXPECT_EQ(monitor->unavailableBindingIDs(), QSet<QString>{"custom-oe"});
    EXPECT_EQ(clickAndWait(usZ, ctrlAlt), A::openHistory);

    // Stopped monitors ignore layout changes.
    monitor->stop();
    const size_t stopped = reports.size();
    // Negative waits: a pass for either switch would come within each.
    ASSERT_TRUE(runCommand("setxkbmap", {"de"}));
    QTest::qWait(500);
    ASSERT_TRUE(runCommand("setxkbmap", {"us"}));
    QTest::qWait(500);
    EXPECT_EQ(reports.size(), stopped);
}

TEST_F(HotkeyDesktop, EachShortcutKeepsTheKeyOfItsFirstLayoutInEveryGroup)
{
    HotkeyRegistry r;
    r.upsert(HotkeyBinding{"custom-z", A::openHistory, "z", ctrlAlt});
    r.upsert(HotkeyBinding{"custom-oe", A::allInOne, QString::fromUtf8("ö"), ctrlAlt});
    monitor->registry = r;
    monitor->start();
    const size_t before = reports.size();
    ASSERT_TRUE(runCommand("setxkbmap", {"-layout", "us,de"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports.size() > before; }, statewait::untilItHolds())) << "the new map was never read";
    const size_t passes = reports.size();
    EXPECT_TRUE(monitor->unavailableBindingIDs().isEmpty()) << "ö comes from the second layout";
    // z is the key that types it in the first layout; ö the key of the second.
    const xcb_keycode_t usZ = 52, deZ = 29, deOe = 47;
    for (uint8_t group : {0, 1, 0}) {
        SCOPED_TRACE(group);
        kb.lockGroup(group);
        EXPECT_EQ(clickAndWait(usZ, ctrlAlt), A::openHistory);
        EXPECT_EQ(clickAndWait(deOe, ctrlAlt), A::allInOne);
        expectNothingFrom(deZ, ctrlAlt);
    }
    EXPECT_EQ(reports.size(), passes) << "a group switch moves no shortcut, so nothing is registered again";
    monitor->stop();
    ASSERT_TRUE(runCommand("setxkbmap", {"us"}));
}

// The defaults on the layouts users run: the keys that work, pressed in the
// active group, and the true reason for every binding that can't.
TEST_F(HotkeyDesktop, EveryLayoutGetsTheKeysItTypesAndTrueReasonsForTheRest)
{
    using Why = QHash<QString, HotkeyUnavailability>;
    const HotkeyUnavailability noKey{HotkeyRefusal::noKey, {}};
    const HotkeyUnavailability altGr{HotkeyRefusal::altGrOnly, {}};
    Why russianOnly;
    for (const char *id : {"recordToggle", "openHistory", "allInOne", "snapCenter", "snapNextDisplay",
                           "snapPreviousDisplay", "snapCycleLeft", "snapCycleRight",
                           "snapCycleMaximize", "snapOpenPalette", "snapTopLeft", "snapTopRight", "snapBottomLeft",
                           "snapBottomRight", "snapGridCenter", "snapMaximizeHeight", "snapMaximizeWidth", "snapStash",
                           "snapUnstash", "snapFirstThird", "snapCenterThird", "snapLastThird", "snapLeftTwoThirds",
                           "snapRightTwoThirds"})
        russianOnly.insert(id, noKey);
    // "," and "." are one key there, "." with Shift.
    russianOnly.insert("snapThrowRight", {HotkeyRefusal::sameKey, "snapThrowLeft"});
    const Why bracketsWithAltGr{{"snapCycleLeft", altGr}, {"snapCycleRight", altGr}};

    struct Press {
        xcb_keycode_t key;
        int mods;
        A action;
    };
    struct Case {
        QStringList layout;
        uint8_t group;
        Why why;
        std::vector<Press> presses;
    };
    // Key codes are the evdev ones: 10 "1", 24 "q", 27 "r", 34 "[", 54 "c",
    // 59 ",", 60 ".", 61 "/", 19 "0", 20 "-" on a US keyboard.
    const std::vector<Case> cases{
        {{"-layout", "us,ru"}, 1, {},
         {{54, 3, A::snapCenter}, {60, 11, A::snapThrowRight}, {59, 11, A::snapThrowLeft}, {27, 13, A::recordToggle},
          {34, 3, A::snapCycleLeft}, {10, 12, A::captureArea}}},
        // Russian first: the keys are still the US layout's, "," too (which
        // the Russian layout types with Shift on "."'s key).
        {{"-layout", "ru,us"}, 0, {},
         {{54, 3, A::snapCenter}, {60, 11, A::snapThrowRight}, {59, 11, A::snapThrowLeft}, {27, 13, A::recordToggle},
          {34, 3, A::snapCycleLeft}, {10, 12, A::captureArea}}},
        {{"ru"}, 0, russianOnly, {{61, 11, A::snapThrowLeft}, {10, 12, A::captureArea}}},
        {{"fr"}, 0, bracketsWithAltGr, {{10, 12, A::captureArea}, {24, 11, A::allInOne}, {54, 3, A::snapCenter}}},
        {{"de"}, 0, bracketsWithAltGr, {{61, 3, A::snapSmaller}, {19, 3, A::snapLarger}, {54, 3, A::snapCenter}}},
    };
    monitor->start();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.layout.join(' ').toStdString());
        const size_t passes = reports.size();
        ASSERT_TRUE(runCommand("setxkbmap", c.layout));
        ASSERT_TRUE(QTest::qWaitFor([&] { return reports.size() > passes; }, statewait::untilItHolds())) << "the new map was never read";
        kb.lockGroup(c.group);
        kb.reload();
        EXPECT_EQ(monitor->unavailability(), c.why);
        for (const Press &p : c.presses)
            EXPECT_EQ(clickAndWait(p.key, HotkeyModifiers(p.mods)), p.action) << int(p.key) << " " << p.mods;
    }
    monitor->stop();
    kb.lockGroup(0);
    ASSERT_TRUE(runCommand("setxkbmap", {"us"}));
}

TEST_F(HotkeyDesktop, WhileTheDesktopKeepsTheSuperKeyItsShortcutsAreReportedAndTheRestWork)
{
    // A window manager that opens its menu with the Super key holds it alone,
    // whatever else is down.
    OtherClient wm;
    const xcb_keycode_t superL = X11Keymap(wm.conn.get()).keyCodeForKeysym(XKB_KEY_Super_L).value_or(0);
    ASSERT_TRUE(wm.grab(superL, XCB_MOD_MASK_ANY));
    monitor->start();
    QHash<QString, HotkeyUnavailability> why;
    for (const HotkeyBinding &b : HotkeyRegistry::defaultBindings())
        if (b.modifiers.contains(HotkeyModifiers::command())) why.insert(b.id, {HotkeyRefusal::superKeyHeld, {}});
    ASSERT_TRUE(why.contains("captureArea") && why.contains("recordToggle"));
    EXPECT_EQ(monitor->unavailability(), why);
    EXPECT_EQ(reports.back(), QSet<QString>(why.keyBegin(), why.keyEnd()));
    // Still registered: they work the moment the key is let go.
    EXPECT_EQ(monitor->registeredIDs().size(), 41);
    expectNothingFrom(kb.keyCode("1"), HotkeyModifiers(12));

    wm.ungrab(superL, XCB_MOD_MASK_ANY);
    monitor->recheckSuperKey();
    EXPECT_TRUE(monitor->unavailability().isEmpty());
    EXPECT_TRUE(reports.back().isEmpty());
    EXPECT_EQ(clickAndWait("1", HotkeyModifiers(12)), A::captureArea);
}
