// Moves of windows whose clients limit their sizes (WM_NORMAL_HINTS): a
// terminal keeps whole character cells, a dialog its minimum and maximum.
// The window manager puts such a window as near as the hints allow, and
// that is a move done.
#include "DesktopSupport.h"
#include "platform/x11/X11SizeHints.h"
#include "platform/x11/X11WindowList.h"
#include "platform/x11/X11WindowOperations.h"
#include "platform/x11/XConnection.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

QString show(const QRect &r) { return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

// The rule on its own: a size as near as the hints allow, never outside them.
TEST(X11SizeHints, AllowsTheNearestSizeTheHintsLeave)
{
    // flags (min, max, increments, base), four obsolete words, min 200x150,
    // max 900x700, steps 6x13, no aspect, base 4x4, gravity.
    const std::vector<uint32_t> words = {16 | 32 | 64 | 256, 0, 0, 0, 0, 200, 150, 900, 700, 6, 13, 0, 0, 0, 0, 4, 4, 1};
    const X11SizeHints hints = X11SizeHints::fromWords(words);
    struct Case {
        QSize wanted, got;
        bool allowed;
    };
    const Case cases[] = {
        {{640, 480}, {640, 480}, true},   // exactly where asked
        {{641, 479}, {640, 472}, true},   // rounded down to whole steps
        {{641, 479}, {634, 466}, false},  // a step further than rounding goes
        {{50, 40}, {200, 150}, true},     // held at the minimum
        {{50, 40}, {50, 40}, false},      // below the minimum is not what the window manager does
        {{1500, 1200}, {898, 697}, true}, // held at the maximum, whole steps
        {{1500, 1200}, {1500, 1200}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hints.allows(c.wanted, c.got), c.allowed)
            << c.wanted.width() << "x" << c.wanted.height() << " placed as " << c.got.width() << "x" << c.got.height();

    // No hints, or malformed ones: within a pixel, as any window.
    for (const auto &w : {std::vector<uint32_t>{}, std::vector<uint32_t>{64, 0, 0, 0, 0, 0, 0, 0, 0, 0xffffffff, 0, 0, 0, 0, 0}}) {
        const X11SizeHints none = X11SizeHints::fromWords(w);
        EXPECT_TRUE(none.allows({640, 480}, {641, 479}));
        EXPECT_FALSE(none.allows({640, 480}, {634, 480}));
    }
    // A maximum below the minimum is no maximum; a base size stands in for a missing minimum.
    const X11SizeHints odd = X11SizeHints::fromWords({32 | 256, 0, 0, 0, 0, 0, 0, 10, 10, 0, 0, 0, 0, 0, 0, 300, 200, 1});
    EXPECT_TRUE(odd.allows({50, 50}, {300, 200}));
    EXPECT_TRUE(odd.allows({800, 600}, {800, 600}));
}

// A client with character-cell steps, a minimum and a maximum: every move
// the window manager carries out as near as it can counts as done, on both
// monitors.
TEST(X11WindowOperations, AMoveAsNearAsTheSizeHintsAllowIsDone)
{
    TestClient client({"--class", "CellProbe", "--window", "cells", "200", "150", "484", "316", "--size-hints", "328",
                       "225", "900", "700", "6", "13", "4", "4"});
    ASSERT_TRUE(client.ok()) << client.why().toStdString();
    X11WindowOperations ops;
    const uint32_t w = client.window();
    const X11SizeHints hints{{328, 900, 6}, {225, 700, 13}};
    // Wanted frames: between steps, below the minimum, beyond the maximum,
    // and half of the other monitor.
    for (const QRectF &target : {QRectF(10, 20, 641, 479), QRectF(300, 200, 100, 80), QRectF(100, 50, 1500, 1000),
                                 QRectF(1920, 56, 640, 1024)}) {
        const QRect want = desk::toPixels(target);
        EXPECT_TRUE(ops.setFrame(w, target)) << "moving to " << show(want).toStdString() << " counted as failed; the window is at "
                                             << show(desk::frameOnScreen(w)).toStdString();
        const QRect seen = desk::frameOnScreen(w), client_ = desk::clientOnScreen(w);
        EXPECT_TRUE(std::abs(seen.x() - want.x()) <= 1 && std::abs(seen.y() - want.y()) <= 1)
            << "asked " << show(want).toStdString() << ", placed " << show(seen).toStdString();
        // Whole steps from the base, within the limits.
        EXPECT_EQ((client_.width() - 4) % 6, 0) << show(client_).toStdString();
        EXPECT_EQ((client_.height() - 4) % 13, 0) << show(client_).toStdString();
        const QSize decorations = seen.size() - client_.size();
        EXPECT_TRUE(hints.allows(want.size() - decorations, client_.size()))
            << "asked " << show(want).toStdString() << ", placed " << show(seen).toStdString() << ", client "
            << show(client_).toStdString();
    }
}

// A terminal of the desktop (xterm asks for its font's cell size as steps):
// halves and a corner of either monitor are moves done.
TEST(X11WindowOperations, AnXtermIsMovedAsNearAsItsCellsAllow)
{
    QProcess xterm;
    // Held open: the tests' user namespace refuses the group change xterm
    // makes for its shell as root, which ends the shell at once; the window is
    // what is moved here.
    xterm.start(QStringLiteral("xterm"), {QStringLiteral("-hold"), QStringLiteral("-geometry"), QStringLiteral("80x24+150+120"),
                                          QStringLiteral("-T"), QStringLiteral("vm-moved-terminal")});
    ASSERT_TRUE(xterm.waitForStarted());
    uint32_t w = 0;
    QStringList listed;
    ASSERT_TRUE(desk::waitUntil([&] {
        listed.clear();
        for (const WindowInfo &info : X11WindowList().windows()) {
            listed << info.title;
            if (info.title == QLatin1String("vm-moved-terminal") && info.viewable) w = info.id;
        }
        return w != 0 && desk::isManaged(w);
    })) << "xterm never showed a managed window; listed: " << listed.join(", ").toStdString() << "; "
        << xterm.readAllStandardError().toStdString();
    XConnection c;
    const X11SizeHints cells = X11SizeHints::read(c, w);
    EXPECT_GT(cells.width.step, 1) << "xterm asks for character cells";

    X11WindowOperations ops;
    for (const QRectF &target : {QRectF(960, 0, 960, 1080), QRectF(0, 0, 960, 1080), QRectF(1920, 568, 640, 512)}) {
        const QRect want = desk::toPixels(target);
        EXPECT_TRUE(ops.setFrame(w, target)) << "moving to " << show(want).toStdString()
                                             << " counted as failed; the terminal is at "
                                             << show(desk::frameOnScreen(w)).toStdString();
        const QRect seen = desk::frameOnScreen(w);
        EXPECT_LE(std::abs(seen.x() - want.x()), 1) << show(seen).toStdString();
        EXPECT_LE(std::abs(seen.y() - want.y()), 1) << show(seen).toStdString();
        EXPECT_LE(std::abs(seen.width() - want.width()), cells.width.step) << show(seen).toStdString();
        EXPECT_LE(std::abs(seen.height() - want.height()), cells.height.step) << show(seen).toStdString();
    }
    xterm.kill();
    xterm.waitForFinished(3000);
}

}  // namespace
