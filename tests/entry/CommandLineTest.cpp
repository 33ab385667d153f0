// The command line answers as Linux programs do: usage and version on
// stdout with 0, one line on stderr and 2 for an unknown option or a command
// URL the app refuses, whether a copy of the app runs already or not.

#include "app/shell/Application.h"
#include "app/shell/SingleInstance.h"
#include "entry/LaunchProgram.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

namespace {

QString socketPath() { return SingleInstance::socketDirectory() + "/instance.sock"; }

// A completed connection is the proof, so a socket file with no listener behind it counts as no
// answer. Nothing is sent, and the connection closes when the local socket object is destroyed.
bool socketAnswers()
{
    QLocalSocket s;
    s.connectToServer(socketPath());
    return s.waitForConnected(100);
}

// What a launch must answer on the command line.
struct Expected {
    QStringList arguments;
    int exitCode;
    QString out;  // a piece of stdout; empty: stdout stays empty
    QString err;  // the one line on stderr; empty: stderr stays empty
};

// Compares one finished launch with its row: the exit code exactly, stdout by a piece it contains,
// stderr as a whole. The newline is added here, so rows give the error line without it. The row's
// arguments and the phrase in `when` label a failure, as one row may be checked under several
// conditions.
void check(const Expected &c, const LaunchResult &run, const char *when)
{
    const std::string what = c.arguments.join(' ').toStdString() + " (" + when + ")";
    EXPECT_EQ(run.exitCode, c.exitCode) << what << "\n" << run.err.toStdString();
    // Empty needs its own branch: every string contains the empty string, so a containment check
    // would accept whatever was printed.
    if (c.out.isEmpty()) EXPECT_EQ(run.out, QString()) << what;
    else EXPECT_TRUE(run.out.contains(c.out)) << what << "\n" << run.out.toStdString();
    if (c.err.isEmpty()) EXPECT_EQ(run.err, QString()) << what;
    else EXPECT_EQ(run.err, c.err + "\n") << what;
}

// The macro has to expand to a string literal, because it is joined with its neighbours at compile
// time.
const QString kVersion = QStringLiteral("vellumark " VELLUMARK_PROJECT_VERSION "\n");

TEST(CommandLine, OptionsAndRefusedURLsAnswerWithoutARunningCopy)
{
    // A running copy would change what is measured: its refusals come back with "the running
    // instance refused the arguments:" in front, as a later test expects.
    ASSERT_FALSE(socketAnswers());
    // The order matters: rows 0, 2 and 3 are used again by index after the loop, so a row added
    // near the top would pair those launches with the wrong expectations.
    const Expected cases[] = {
        {{"--help"}, 0, "Usage: vellumark [OPTION]... [URL]...", ""},
        {{"-h"}, 0, "vellumark://snap/ACTION", ""},
        {{"--version"}, 0, kVersion, ""},
        {{"--bogus"}, 2, "", "vellumark: unknown option '--bogus' (see vellumark --help)"},
        {{"-platform"}, 2, "", "vellumark: option '-platform' needs a value (see vellumark --help)"},
        {{"notes.txt"}, 2, "", "vellumark: 'notes.txt' is not a vellumark:// command URL (see vellumark --help)"},
        {{"vellumark://snap/bogus"}, 2, "", "vellumark: Unknown snap URL action: bogus"},
        {{"vellumark://capture/area"}, 2, "", "vellumark: Unknown command URL: vellumark://capture/area"},
        {{"vellumark://snap/left-half", "vellumark://snap/maximise"}, 2, "", "vellumark: Unknown snap URL action: maximise"},
    };
    for (const Expected &c : cases) {
        check(c, launchProgram(c.arguments), "no running copy");
        // Nothing stayed behind to become the running copy.
        EXPECT_FALSE(socketAnswers()) << c.arguments.join(' ').toStdString();
    }
    // The answers need no display.
    QProcessEnvironment headless = QProcessEnvironment::systemEnvironment();
    // Both variables go, since either one alone could still lead the program to a display.
    headless.remove("DISPLAY");
    headless.remove("WAYLAND_DISPLAY");
    check(cases[0], launchProgram({"--help"}, headless), "no display");
    check(cases[2], launchProgram({"--version"}, headless), "no display");
    check(cases[3], launchProgram({"--bogus"}, headless), "no display");
}

TEST(CommandLine, TheHelpNamesTheOptionsTheURLsAndTheFiles)
{
    const LaunchResult run = launchProgram({"--help"});
    ASSERT_EQ(run.exitCode, 0);
    for (const char *piece : {"--help", "--version", "vellumark://snap/left-half", "vellumark://palette",
                              "vellumark://switcher", "leftHalf", "restoreLayout", "vellumark.conf", "history.json",
                              "autostart/vellumark.desktop", "Exit status", "move or resize the active window"})
        EXPECT_TRUE(run.out.contains(piece)) << piece;
    // The limit is 80 characters without the newline, which split removes. An empty piece after a
    // final newline passes trivially.
    for (const QString &line : run.out.split('\n')) EXPECT_LE(line.size(), 80) << line.toStdString();
}

TEST(CommandLine, ARunningCopyRefusesWhatTheLaunchRefuses)
{
    QProcess app;
    // The copy's stdout goes to the test's own output, where it can be read beside a failure.
    app.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    app.start(VELLUMARK_BIN, {});
    ASSERT_TRUE(app.waitForStarted());
    // A started process need not be listening yet. Launching before the socket answers could test
    // the case without a running copy instead.
    ASSERT_TRUE(waitFor(socketAnswers));

    // The unknown option is answered in the same words as without a running copy, while the
    // refused URL now carries the running instance's prefix. The accepted URL must leave both
    // streams empty.
    const Expected cases[] = {
        {{"--help"}, 0, "Usage: vellumark", ""},
        {{"--version"}, 0, kVersion, ""},
        {{"--bogus"}, 2, "", "vellumark: unknown option '--bogus' (see vellumark --help)"},
        {{"vellumark://snap/bogus"}, 2, "",
         "vellumark: the running instance refused the arguments: Unknown snap URL action: bogus"},
        {{"vellumark://palette"}, 0, "", ""},
    };
    for (const Expected &c : cases) check(c, launchProgram(c.arguments), "a copy runs");

    ::kill(pid_t(app.processId()), SIGTERM);
    ASSERT_TRUE(app.waitForFinished(-1));
    EXPECT_EQ(app.exitCode(), 0);
}

TEST(CommandLine, ArgumentsAreReadInOrder)
{
    using K = LaunchRequest::Kind;
    const struct {
        QStringList arguments;
        K kind;
    } cases[] = {
        {{}, K::run},
        {{"--uitesting", "--uitesting-accepted-legal", "--force-legal-gate"}, K::run},
        {{"-platform", "xcb", "--display", ":1", "-style=fusion", "-reverse", "-session", "id"}, K::run},
        {{"VELLUMARK://PALETTE", "vellumark:///snap/left-half", "vellumark://snap/bogus"}, K::run},
        {{"--help", "--bogus"}, K::help},
        {{"--bogus", "--help"}, K::usageError},
        {{"--version", "-h"}, K::version},
        {{"-reverse=1"}, K::usageError},
        {{"-display"}, K::usageError},
        {{"https://example.com/"}, K::usageError},
        {{"vellumark://snap/left half"}, K::usageError},  // not a valid URL
    };
    for (const auto &c : cases)
        EXPECT_EQ(readLaunchArguments(c.arguments).kind, c.kind) << c.arguments.join(' ').toStdString();

    // The first URL is acceptable, so the answer concerns the second. Its %07 decodes to a control
    // character that is left out of the message, turning "bo%07gus" into "bogus".
    EXPECT_EQ(refusedCommandURL({"vellumark://snap/left-half", "vellumark://snap/bo%07gus"}),
              std::optional<QString>("Unknown snap URL action: bogus"));
    // An escaped space passes, whereas the raw space in the table above makes the argument a usage
    // error.
    EXPECT_EQ(refusedCommandURL({"vellumark://snap/left%20half", "vellumark://switcher"}), std::nullopt);
    // Only the escape character is dropped; the printable "[31m" after it stays, so the text
    // cannot recolour a terminal.
    EXPECT_EQ(launchArgumentsRefusal({"--bogus\x1b[31m"}), std::optional<QString>("unknown option '--bogus[31m'"));
}

TEST(CommandLine, ThePrimaryAnswersWithItsCheckAndStillHandsTheURLOn)
{
    SingleInstance first;
    // Set before the claim, so the check is in place before any message can arrive.
    first.setArgumentCheck(&launchArgumentsRefusal);
    ASSERT_EQ(first.claim({}), SingleInstance::Role::primary);
    QSignalSpy received(&first, &SingleInstance::argumentsReceived);

    // A refusal by the check and a malformed message differ: the first is answered "refused" yet
    // still emitted, the second is answered and goes no further.
    const struct {
        QByteArray message;
        const char *answer;
        bool handedOn;
    } cases[] = {
        {R"(["vellumark://snap/left-half"])" "\n", "ok\n", true},
        {R"(["vellumark://snap/bogus"])" "\n", "refused Unknown snap URL action: bogus\n", true},
        {R"(["--bogus"])" "\n", "refused unknown option '--bogus'\n", true},
        {"[1]\n", "refused an argument is not text\n", false},
    };
    for (const auto &c : cases) {
        // Emptied for each row, so the count at the end of the loop belongs to this message alone.
        received.clear();
        QLocalSocket raw;
        raw.connectToServer(socketPath());
        ASSERT_TRUE(raw.waitForConnected(statewait::untilItHolds()));
        raw.write(c.message);
        raw.flush();
        QByteArray answer;
        // Client and primary share this thread, so waitFor has to turn the event loop for the
        // primary to read and reply. The answer may come in pieces and is gathered up to its
        // newline.
        ASSERT_TRUE(waitFor([&] {
            raw.waitForReadyRead(10);
            answer += raw.readAll();
            return answer.endsWith('\n');
        }));
        EXPECT_EQ(answer.toStdString(), std::string(c.answer));
        if (c.handedOn) {
            // The signal need not have been emitted by the time the answer is read, so it gets a
            // wait of its own.
            EXPECT_TRUE(waitFor([&] { return received.size() > 0; })) << c.message.constData();
        } else {
            // A negative wait: nothing may be handed on.
            waitFor([&] { return received.size() > 0; }, 200);
        }
        // Exactly one, so a message handed on twice fails as well.
        EXPECT_EQ(received.size(), c.handedOn ? 1 : 0) << c.message.constData();
    }
}

// With nobody to forward to, the claim reports notRunning and leaves no socket file. This lets a
// launch with a bad URL end without turning into the running copy.
TEST(CommandLine, AForwardOnlyClaimNeverBecomesThePrimary)
{
    SingleInstance launch;
    EXPECT_EQ(launch.claim({"vellumark://snap/bogus"}, SingleInstance::Claim::forwardOnly),
              SingleInstance::Role::notRunning);
    EXPECT_FALSE(QFileInfo::exists(socketPath()));
    // The lock is free again for a real start.
    SingleInstance next;
    // The first object is still alive here, so the claim itself must have let go of the lock, not
    // its destructor.
    EXPECT_EQ(next.claim({}), SingleInstance::Role::primary);
}

}  // namespace
