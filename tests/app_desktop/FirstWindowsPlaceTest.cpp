// A new user's first start on a desktop whose second monitor lies above the
// primary (VELLUMARK_MONITORS=above): the legal gate, the save-folder
// question and the release notes each open whole on the primary monitor,
// wherever the pointer is and whatever place the window manager would have
// chosen itself.
#include "app_desktop/NewUserRun.h"
#include "platform/x11/X11Displays.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

using newuser::kNotesTitle;
using newuser::kQuestionTitle;
using realprocess::waitFor;

// A negative coordinate brings its own minus sign, so a plus is put only before zero and up:
// 1920x1080 at (0, -30) reads "1920x1080+0-30".
std::string describe(const QRect &r)
{
    return QStringLiteral("%1x%2%3%4%5%6")
        .arg(r.width()).arg(r.height())
        .arg(r.x() < 0 ? "" : "+").arg(r.x())
        .arg(r.y() < 0 ? "" : "+").arg(r.y())
        .toStdString();
}

// The name becomes the end of the test's name, so gtest needs it unique and made of letters,
// digits or underscores.
struct PointerCase {
    const char *name;
    bool onPrimary;
};

class FirstWindowsPlace : public testing::TestWithParam<PointerCase> {};

}  // namespace

TEST_P(FirstWindowsPlace, TheGateTheQuestionAndTheNotesOpenOnThePrimary)
{
    X11Displays provider;
    const auto displays = provider.displays();
    // Exactly two displays are needed: the other one is picked below by index, 1 when the primary
    // is at 0, otherwise 0.
    ASSERT_EQ(displays.size(), 2u);
    const auto primary = std::find_if(displays.begin(), displays.end(), [](const DisplayInfo &d) { return d.isPrimary; });
    ASSERT_NE(primary, displays.end());
    const DisplayInfo &second = displays[primary == displays.begin() ? 1 : 0];
    // Y grows downwards, so the monitor above has the smaller top, for example 0 against 1080.
    ASSERT_LT(second.pixelFrame.top(), primary->pixelFrame.top()) << "the second monitor is not above the primary";
    const QRect monitor = primary->pixelFrame;

    realprocess::Input input;
    ASSERT_TRUE(input.ok());
    // The pointer is put in place before the program starts, so it is already there when the first
    // window opens.
    input.moveTo(GetParam().onPrimary ? primary->pixelFrame.center() : second.pixelFrame.center());
    realprocess::Screen screen;
    const newuser::NewUser user;
    newuser::Started app(user);
    ASSERT_TRUE(app.process.waitForStarted());

    // Filled by the helper through the pointer. A fatal failure in there ends only the helper, so
    // the check after the call has to come before the gate is read.
    std::optional<WindowInfo> gate;
    newuser::passGateWithKeyboard(screen, app, input, user, &gate);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(monitor.contains(gate->pixelFrame))
        << "the gate at " << describe(gate->pixelFrame) << ", the primary " << describe(monitor);

    // Each answered with Enter, as a user does.
    for (const QString &title : {kQuestionTitle, kNotesTitle}) {
        const auto window = realprocess::settledWindow(screen, app.pid(), title);
        ASSERT_TRUE(window) << title.toStdString() << " never came up with the keyboard: "
                            << screen.describe(app.pid(), title);
        // The whole frame must lie within the monitor; an overlap is not enough. A miss is
        // recorded and the loop still goes on to the next window.
        EXPECT_TRUE(monitor.contains(window->pixelFrame))
            << title.toStdString() << " at " << describe(window->pixelFrame) << ", the primary "
            << describe(monitor);
        input.chord({XKB_KEY_Return});
        ASSERT_TRUE(waitFor([&] { return !screen.exists(window->id); })) << "Enter left " << title.toStdString() << " up";
    }
    ::kill(pid_t(app.pid()), SIGTERM);
    ASSERT_TRUE(app.process.waitForFinished(statewait::untilItHolds()));
}

INSTANTIATE_TEST_SUITE_P(Pointer, FirstWindowsPlace,
                         testing::Values(PointerCase{"OnThePrimary", true}, PointerCase{"OnTheMonitorAbove", false}),
                         [](const testing::TestParamInfo<PointerCase> &p) { return std::string(p.param.name); });
