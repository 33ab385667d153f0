#include "app/SingleInstance.h"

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

bool waitForSocket(const QString &path, int timeoutMs = 5000)
{
    for (int waited = 0; waited < timeoutMs; waited += 50) {
        QLocalSocket s;
        s.connectToServer(path);
        if (s.waitForConnected(100)) return true;
        QThread::msleep(50);
    }
    return false;
}

QString socketPath() { return SingleInstance::socketDirectory() + "/instance.sock"; }

TEST(SingleInstance, SocketFolderIsPrivate)
{
    const QString dir = SingleInstance::socketDirectory();
    ASSERT_FALSE(dir.isEmpty());
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(dir).constData(), &st), 0);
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
    ASSERT_TRUE(received.wait(5000));
    EXPECT_EQ(received.at(0).at(0).toStringList(), QStringList{"vellumark://snap/left-half"});
    ASSERT_TRUE(second.waitForFinished(5000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
}

TEST(SingleInstance, AppExitsCleanlyOnSigtermAndSigint)
{
    for (int sig : {SIGTERM, SIGINT}) {
        QProcess app;
        app.start(VELLUMARK_BIN, {});
        ASSERT_TRUE(app.waitForStarted());
        ASSERT_TRUE(waitForSocket(socketPath()));
        ::kill(static_cast<pid_t>(app.processId()), sig);
        ASSERT_TRUE(app.waitForFinished(5000));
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
    app.waitForFinished(5000);
    ASSERT_TRUE(QFileInfo::exists(socketPath()));

    SingleInstance next;
    EXPECT_EQ(next.claim({}), SingleInstance::Role::primary);
}

}  // namespace
