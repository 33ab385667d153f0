// A launch for command URLs when no copy runs (what `xdg-open vellumark://…`
// does) starts the copy and returns once the copy has taken the URLs, leaving
// it running on its own; and a launch whose message a running copy takes and
// never answers says so, and soon.

#include "app/shell/SingleInstance.h"
#include "entry/LaunchProgram.h"

#include <QLocalServer>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {

TEST(StartForURL, ALaunchWithNoCopyRunningReturnsAndLeavesTheCopyRunning)
{
    ASSERT_FALSE(runningCopy()) << "a copy runs already";
    // The launch's output is read through pipes, as a script reads it: the
    // launch ends, and the pipes close, while the copy it started runs on.
    const LaunchResult run = launchProgram({"vellumark://palette"});
    ASSERT_EQ(run.exitCode, 0) << "the launch did not return by itself: " << run.err.toStdString();
    const std::optional<pid_t> copy = runningCopy();
    ASSERT_TRUE(copy) << "the launch returned and no copy runs";
    // In a session of its own: a terminal's Ctrl+C on the caller leaves it.
    EXPECT_EQ(::getsid(*copy), *copy);

    // It is the one running copy: a later launch hands over to it.
    const LaunchResult again = launchProgram({"vellumark://palette"});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(runningCopy(), copy);

    ::kill(*copy, SIGTERM);
    EXPECT_TRUE(waitFor([] { return !runningCopy(); })) << "the started copy did not quit on SIGTERM";
}

TEST(StartForURL, ACopyThatNeverAnswersIsReportedAsNotAnswering)
{
    // Holds the instance as a running copy does, and takes connections
    // without ever answering one.
    SingleInstance holder;
    ASSERT_EQ(holder.claim({}, SingleInstance::Claim::primaryListeningLater), SingleInstance::Role::primary);
    QLocalServer silent;
    silent.setSocketOptions(QLocalServer::UserAccessOption);
    ASSERT_TRUE(silent.listen(holder.socketPath())) << silent.errorString().toStdString();

    const QString display = qEnvironmentVariable("DISPLAY");
    const QStringList cases[] = {
        {"vellumark://snap/left-half"},                    // handed over by the small program
        {},                                                // a reopen, from the small program too
        {"-display", display, "vellumark://snap/left-half"},  // by the full program
    };
    for (const QStringList &arguments : cases) {
        const LaunchResult run = launchProgram(arguments);
        const std::string what = arguments.join(' ').toStdString();
        EXPECT_EQ(run.exitCode, 1) << what;
        EXPECT_EQ(run.err.trimmed().section('\n', -1).toStdString(), "vellumark: the running instance did not answer")
            << what << "\n" << run.err.toStdString();
    }
}

}  // namespace
