#pragma once
// Installs the build into a throw-away DESTDIR with the /usr prefix, once
// per test program, and runs the desktop's own tools on what it installed.

#include <QDir>
#include <functional>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace installtest {

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs a tool to its end, however long a busy machine makes it take.
inline ToolRun runTool(const QString &program, const QStringList &arguments,
                       const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    ToolRun run;
    if (!p.waitForStarted() || !p.waitForFinished(-1)) {
        run.err = program + QStringLiteral(": did not run: ") + p.errorString();
        return run;
    }
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = QString::fromUtf8(p.readAllStandardOutput());
    run.err = QString::fromUtf8(p.readAllStandardError());
    return run;
}

// The tree `cmake --install` made: root() + "/usr/…".
class InstalledTree {
public:
    // One install for the tests that only read it.
    static InstalledTree &shared()
    {
        static InstalledTree tree;
        return tree;
    }
    InstalledTree()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DESTDIR"), m_dir.path());
        const ToolRun run = runTool(QStringLiteral(CMAKE_COMMAND_PATH),
                                    {QStringLiteral("--install"), QStringLiteral(VELLUMARK_BUILD_DIR),
                                     QStringLiteral("--prefix"), QStringLiteral("/usr")},
                                    env);
        m_ok = m_dir.isValid() && run.exitCode == 0;
        m_log = run.out + run.err;
    }
    bool ok() const { return m_ok; }
    QString log() const { return m_log; }
    QString root() const { return m_dir.path(); }
    QString usr(const QString &rest) const { return m_dir.path() + QStringLiteral("/usr/") + rest; }
    // Every file installed, relative to the root, sorted.
    QStringList files() const
    {
        QStringList out;
        QDir base(root());
        std::function<void(const QString &)> walk = [&](const QString &dir) {
            for (const QFileInfo &info : QDir(dir).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
                if (info.isDir() && !info.isSymLink()) walk(info.filePath());
                else out << base.relativeFilePath(info.filePath());
            }
        };
        walk(root());
        out.sort();
        return out;
    }

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
    QString m_log;
};

}  // namespace installtest
