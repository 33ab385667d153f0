/*
 * Exercises the single-instance hand-over from both ends: in some tests this process is the
 * primary and the real program is launched against it, in others the program itself is the running
 * copy. Both sides meet at one socket path, so a copy left over from one test would disturb the
 * next. Where this process is the primary, its event loop has to turn before a client gets an
 * answer.
 */
#include "app/shell/SingleInstance.h"
#include "common/StateWait.h"
#include "entry/LaunchProgram.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

namespace {

// Waits until the running program answers on its socket.
bool waitForSocket(const QString &path, int timeoutMs = statewait::untilItHolds())
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // A fresh socket for each try, so a failed attempt leaves no state behind for the next.
        QLocalSocket s;
        s.connectToServer(path);
        if (s.waitForConnected(100)) return true;
        QThread::msleep(10);  // between two looks at the socket
    }
    return false;
}

QString socketPath() { return SingleInstance::socketDirectory() + "/instance.sock"; }

TEST(SingleInstance, SocketFolderIsPrivate)
{
    const QString dir = SingleInstance::socketDirectory();
    ASSERT_FALSE(dir.isEmpty());
    struct stat st {};
    // lstat looks at the path itself: a symbolic link would be judged by its own mode, not by that
    // of the folder it points to.
    ASSERT_EQ(::lstat(QFile::encodeName(dir).constData(), &st), 0);
    // The mask drops the file type bits, leaving the permissions: 0700 gives access to the owner
    // alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(SingleInstance, SecondLaunchForwardsItsArgumentsAndExits)
{
    SingleInstance first;
    ASSERT_EQ(first.claim({}), SingleInstance::Role::primary);
    QSignalSpy received(&first, &SingleInstance::argumentsReceived);

    QProcess second;
    second.start(VELLUMARK_BIN, {"vellumark://snap/left-half"});
    ASSERT_TRUE(second.waitForStarted());
    // This wait turns the event loop in which the primary takes the connection. Blocking on the
    // process first would hold up the thread that has to answer it.
    ASSERT_TRUE(received.wait(statewait::untilItHolds()));
    EXPECT_EQ(received.at(0).at(0).toStringList(), QStringList{"vellumark://snap/left-half"});
    // The spy's event loop may already have seen it end.
    ASSERT_TRUE(second.state() == QProcess::NotRunning || second.waitForFinished(-1));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
}

TEST(SingleInstance, AMessageThePrimaryRefusesEndsTheLaunchWithAReason)
{
    SingleInstance first;
    ASSERT_EQ(first.claim({}), SingleInstance::Role::primary);
    QSignalSpy received(&first, &SingleInstance::argumentsReceived);

    // Malformed messages straight on the socket: each gets a refusal.
    const struct {
        // The rows fail at different depths: not JSON, JSON but not a list, a list without
        // strings, and a well-formed list of 71,685 bytes that is refused for its size alone.
        QByteArray message;
        const char *answer;
    } cases[] = {
        {"not json\n", "refused the message is not a list of arguments\n"},
        {"{\"a\":1}\n", "refused the message is not a list of arguments\n"},
        {"[1,2]\n", "refused an argument is not text\n"},
        {"[\"" + QByteArray(70 * 1024, 'x') + "\"]\n", "refused the message is too long\n"},
    };
    for (const auto &c : cases) {
        QLocalSocket raw;
        raw.connectToServer(socketPath());
        ASSERT_TRUE(raw.waitForConnected(statewait::untilItHolds()));
        raw.write(c.message);
        raw.flush();
        QByteArray answer;
        const QDeadlineTimer deadline(statewait::untilItHolds());
        // Each turn lets the primary work and then collects what it sent. At the deadline the loop
        // ends with a partial answer, which the comparison below reports.
        while (!answer.endsWith('\n') && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            raw.waitForReadyRead(20);
            answer += raw.readAll();
        }
        EXPECT_EQ(answer.toStdString(), std::string(c.answer)) << c.message.left(20).constData();
    }

    // A real second launch with more arguments than a hand-over takes.
    QStringList tooMany;
    // Each URL is acceptable by itself and the whole list is only about 1.4 KB, so the count is
    // what gets refused.
    for (int i = 0; i < 65; ++i) tooMany << QStringLiteral("vellumark://palette");
    const LaunchResult second = launchProgram(tooMany);
    // Above zero also rules out the -1 that launchProgram returns for a launch that did not start,
    // crashed or never ended.
    EXPECT_GT(second.exitCode, 0);
    const QString said = second.err.trimmed();
    EXPECT_TRUE(said.split('\n').contains("vellumark: the running instance refused the arguments: too many arguments"))
        << said.toStdString();
    // The spy is never cleared, so this covers the raw messages as well as the launch.
    EXPECT_EQ(received.size(), 0);
}

TEST(SingleInstance, AppExitsCleanlyOnSigtermAndSigint)
{
    for (int sig : {SIGTERM, SIGINT}) {
        QProcess app;
        app.start(VELLUMARK_BIN, {});
        ASSERT_TRUE(app.waitForStarted());
        // A signal sent straight after the start could arrive before the program is ready to
        // handle it and end it by the default action.
        ASSERT_TRUE(waitForSocket(socketPath()));
        ::kill(static_cast<pid_t>(app.processId()), sig);
        ASSERT_TRUE(app.waitForFinished(-1));
        // A process ended by the signal itself would report CrashExit, so this shows that the
        // program handled it and left by its own exit.
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << sig;
        EXPECT_EQ(app.exitCode(), 0) << sig;
    }
}

TEST(SingleInstance, StaleSocketFromACrashedRunIsReplaced)
{
    QProcess app;
    app.start(VELLUMARK_BIN, {});
    ASSERT_TRUE(app.waitForStarted());
    ASSERT_TRUE(waitForSocket(socketPath()));
    app.kill();  // SIGKILL leaves the socket file behind
    // The claim below must meet a dead owner, not one still being killed.
    app.waitForFinished(-1);
    // Without the leftover file the claim below would prove nothing about replacing it.
    ASSERT_TRUE(QFileInfo::exists(socketPath()));

    SingleInstance next;
    EXPECT_EQ(next.claim({}), SingleInstance::Role::primary);
}

}  // namespace
