// Starts the `vellumark` program and waits for it to end while this test
// process's event loop turns: the test may be the running copy the launch
// hands its arguments to.
#pragma once

#include "app/shell/SingleInstance.h"
#include "common/StateWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QString>
#include <QThread>

#include <functional>
#include <optional>
#include <sys/socket.h>

struct LaunchResult {
    int exitCode = -1;  // -1: it did not start, crashed or never ended
    QString out;
    QString err;
};

// Waits for a state, until it holds.
inline bool waitFor(const std::function<bool()> &condition, int timeoutMs = statewait::untilItHolds())
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
    return true;
}

// Waits until the program ends.
inline LaunchResult launchProgram(const QStringList &arguments,
                                  const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(),
                                  int timeoutMs = statewait::untilItHolds())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(VELLUMARK_BIN, arguments);
    LaunchResult run;
    if (!p.waitForStarted()) return run;
    bool finished = false;
    const QDeadlineTimer deadline(timeoutMs);
    while (!finished && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // The event loop may reap it first; waitForFinished then says false.
        finished = p.state() == QProcess::NotRunning || p.waitForFinished(10);
    }
    if (!finished) {
        p.kill();
        p.waitForFinished(3000);
        return run;
    }
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(p.readAllStandardError());
    return run;
}

// The process that answers on the running copy's socket, when one does.
inline std::optional<pid_t> runningCopy()
{
    QLocalSocket s;
    s.connectToServer(SingleInstance::socketDirectory() + QStringLiteral("/instance.sock"));
    if (!s.waitForConnected(100)) return std::nullopt;
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(int(s.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return std::nullopt;
    return peer.pid;
}
