#include "common/StateWait.h"
#include "platform/Platform.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Adds, moves and removes a RandR monitor the way a user arranges screens.
void setMonitor(const QString &name, QRect px)
{
    const QString geometry = QStringLiteral("%1/%2x%3/%4+%5+%6")
                                 .arg(px.width()).arg(px.width() / 4).arg(px.height()).arg(px.height() / 4)
                                 .arg(px.x()).arg(px.y());
    ASSERT_EQ(QProcess::execute("xrandr", {"--setmonitor", name, geometry, "none"}), 0);
}
void removeMonitor(const QString &name) { ASSERT_EQ(QProcess::execute("xrandr", {"--delmonitor", name}), 0); }

bool hasMonitor(const std::vector<DisplayInfo> &all, const QString &name, QRect pixels)
{
    for (const auto &d : all)
        if (d.name == name && d.pixelFrame == pixels) return true;
    return false;
}

TEST(DisplayChangeMonitor, ReportsMonitorsAddedAndRemovedOncePerChange)
{
    if (qEnvironmentVariableIsEmpty("VELLUMARK_TEST_DESKTOP")) GTEST_SKIP() << "needs the test desktop";
    auto monitor = platform::makeDisplayChangeMonitor();
    ASSERT_TRUE(monitor->isActive());
    const size_t before = monitor->displays().size();
    ASSERT_GE(before, 2u);
    QSignalSpy changed(monitor.get(), &DisplayChangeMonitor::displaysChanged);

    const QRect extra(2560, 512, 640, 512);
    setMonitor("VM-EXTRA", extra);
    ASSERT_TRUE(changed.wait(statewait::untilItHolds()));
    EXPECT_EQ(monitor->displays().size(), before + 1);
    EXPECT_TRUE(hasMonitor(monitor->displays(), "VM-EXTRA", extra));
    // A negative wait: the list is also read every 2 s, which must not
    // report the same change again.
    EXPECT_FALSE(changed.wait(2500)) << "one change, one report";
    EXPECT_EQ(changed.count(), 1);

    removeMonitor("VM-EXTRA");
    ASSERT_TRUE(changed.wait(statewait::untilItHolds()));
    EXPECT_EQ(monitor->displays().size(), before);
    EXPECT_FALSE(hasMonitor(monitor->displays(), "VM-EXTRA", extra));
}

TEST(DisplayChangeMonitor, StaysQuietWhileNothingChanges)
{
    if (qEnvironmentVariableIsEmpty("VELLUMARK_TEST_DESKTOP")) GTEST_SKIP() << "needs the test desktop";
    auto monitor = platform::makeDisplayChangeMonitor();
    ASSERT_TRUE(monitor->isActive());
    QSignalSpy changed(monitor.get(), &DisplayChangeMonitor::displaysChanged);
    // A negative wait over two readings of the list (every 2 s).
    EXPECT_FALSE(changed.wait(4500)) << "reading the same monitors again is no change";
}

}  // namespace
