/*
 * Checks that the extra switcher shortcuts turn enabled preference slots into key grabs, and that
 * a press of a grabbed key comes back as its slot. The rig chains the parts: the monitor reads the
 * preferences, registers with the hotkey center, and the center grabs through a fake whose list of
 * grabs the test inspects. Changed preferences take effect at the next registerShortcuts(). A
 * second, smaller test stops a dock monitor that was never started.
 */
#include "fakes/CoordinatorFakes.h"
#include "hotkeys/SystemHotkeyCenter.h"
#include "switcher/DockPeekMonitor.h"
#include "switcher/ExtraSwitcherShortcuts.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

struct ExtraShortcutsRig {
    // Owned by the center declared next, which wraps this pointer in a unique_ptr; the rig keeps
    // the raw pointer to inspect grabs. Members are initialised in declaration order, so this one
    // must stay ahead of the center, and the center ahead of the monitor that refers to it.
    FakeKeyGrabber *grabber = new FakeKeyGrabber;
    SystemHotkeyCenter center{std::unique_ptr<KeyGrabber>(grabber)};
    WindowPeekPreferences prefs = WindowPeekPreferences::defaults();
    WindowPeekExtraHotkeyMonitor monitor{center};
    std::vector<WindowPeekShortcut> pressed;

    ExtraShortcutsRig()
    {
        monitor.preferences = [this] { return prefs; };
        monitor.onShortcut = [this](const WindowPeekShortcut &slot) { pressed.push_back(slot); };
    }
    void setSlot(int index, bool enabled, const QString &key, HotkeyModifiers modifiers,
                 WindowPeekScope scope = WindowPeekScope::allWindows)
    {
        auto &slot = prefs.shortcuts[size_t(index)];
        slot.enabled = enabled;
        slot.keyEquivalent = key;
        slot.modifiers = modifiers;
        slot.scope = scope;
    }
};

TEST(ExtraSwitcherShortcuts, RegistersOnlyEnabledSlotsWithAKeyAndNeverSlotZero)
{
    ExtraShortcutsRig rig;
    rig.monitor.start();
    EXPECT_TRUE(rig.monitor.registeredIDs().empty()) << "the default slots registered something";
    EXPECT_TRUE(rig.grabber->grabs.empty());

    // Of the three slots only this one qualifies: slot 2 is enabled but has no key, and slot 3 has
    // a key but is disabled.
    rig.setSlot(1, true, QStringLiteral("K"), HotkeyModifiers::shift(), WindowPeekScope::sameApp);
    rig.setSlot(2, true, QString(), HotkeyModifiers::control());
    rig.setSlot(3, false, QStringLiteral("j"), HotkeyModifiers::control());
    rig.monitor.registerShortcuts();
    ASSERT_EQ(rig.monitor.registeredIDs().size(), 1u);
    ASSERT_EQ(rig.grabber->grabs.size(), 1u);
    // "K" is looked up lower-cased in the layout map.
    EXPECT_EQ(rig.grabber->grabs[0].first, rig.grabber->layoutKeyCodes().value(QStringLiteral("k")));
    EXPECT_EQ(rig.grabber->grabs[0].second, HotkeyModifiers::shift().x11Modifiers());

    const uint32_t firstID = rig.monitor.registeredIDs()[0];
    rig.monitor.registerShortcuts();
    ASSERT_EQ(rig.monitor.registeredIDs().size(), 1u) << "registering twice doubled a slot";
    // A new id with still just one grab shows that the old registration was given up and replaced,
    // not kept beside the new one.
    EXPECT_NE(rig.monitor.registeredIDs()[0], firstID);
    EXPECT_EQ(rig.grabber->grabs.size(), 1u);

    rig.grabber->press(rig.grabber->grabs[0].first, rig.grabber->grabs[0].second);
    QCoreApplication::processEvents();
    ASSERT_EQ(rig.pressed.size(), 1u);
    EXPECT_EQ(rig.pressed[0].id, QStringLiteral("peek-1"));
    EXPECT_EQ(rig.pressed[0].scope, WindowPeekScope::sameApp);

    rig.monitor.stop();
    EXPECT_FALSE(rig.monitor.isRunning());
    EXPECT_TRUE(rig.grabber->grabs.empty());
    EXPECT_EQ(rig.center.registrationCount(), 0);
}

TEST(DockPeek, StopsHarmlesslyAndNeverStarts)
{
    DockPeekMonitor monitor;
    bool asked = false;
    monitor.onPeekApp = [&](const std::optional<QString> &, std::optional<int32_t>) { asked = true; };
    // Stopped twice without a start, so stop() has to cope with having nothing to undo.
    monitor.stop();
    monitor.stop();
    EXPECT_FALSE(monitor.hasMouseMonitor());
    EXPECT_FALSE(monitor.hasPendingTasks());
    EXPECT_FALSE(monitor.lastBundleID().has_value());
    EXPECT_FALSE(asked);
}

}  // namespace
