// Conditions a real-process recording test sets up around the program: a
// microphone that delivers nothing, and a machine kept busy by other
// programs.
#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <memory>
#include <vector>

namespace realprocess {

inline QString pactl(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral("pactl"), arguments);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The default source for the test's length: a pipe source whose pipe is
// never written to, as a stalled USB or network microphone behaves (no
// sound and no error). The sine source is the default again afterwards.
class SilentMicrophone {
public:
    SilentMicrophone()
    {
        const QString pipe = m_dir.filePath(QStringLiteral("silent.pipe"));
        m_module = pactl({"load-module", "module-pipe-source", "source_name=vellumark_silent", "file=" + pipe,
                          "format=float32le", "rate=48000", "channels=2"});
        if (!m_module.isEmpty()) pactl({"set-default-source", "vellumark_silent"});
    }
    ~SilentMicrophone()
    {
        pactl({"set-default-source", "vellumark_sine"});
        if (!m_module.isEmpty()) pactl({"unload-module", m_module});
    }
    bool ok() const { return !m_module.isEmpty() && pactl({"get-default-source"}) == "vellumark_silent"; }

private:
    QTemporaryDir m_dir;
    QString m_module;
};

// Every processor kept busy while it lives, as other programs keep a
// user's machine busy: one loop per processor, at least eight.
class BusyMachine {
public:
    BusyMachine()
    {
        for (int i = 0; i < std::max(8, QThread::idealThreadCount()); ++i) {
            auto *loop = new QProcess;
            loop->setStandardOutputFile(QProcess::nullDevice());
            loop->start(QStringLiteral("yes"), QStringList{});
            m_loops.emplace_back(loop);
        }
    }
    ~BusyMachine()
    {
        for (auto &loop : m_loops) {
            loop->kill();
            loop->waitForFinished(5000);
        }
    }

private:
    std::vector<std::unique_ptr<QProcess>> m_loops;
};

}  // namespace realprocess
