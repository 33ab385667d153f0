#pragma once
// The program under test with its log of window actions on: each snap's
// outcome, as the Windows page shows it ("done: Right Half", "failed: …"),
// read from what it writes.
#include "app_desktop/RealProcessDriver.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <cstdio>

class LoggedVellumark {
public:
    bool start()
    {
        SettingsStore().setBool(QStringLiteral("vellumark.didConfirmSaveLocation"), true);
        testlaunch::markWhatsNewSeen();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("com.corvanta.vellumark.windows.info=true"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardError, [this] { read(); });
        m_process.start(realprocess::binary(),
                        {QStringLiteral("--uitesting"), QStringLiteral("--uitesting-accepted-legal")});
        if (!m_process.waitForStarted()) return false;
        return realprocess::waitFor([&] { return (m_main = m_screen.window(pid(), QStringLiteral("Vellumark"))).has_value(); });
    }
    qint64 pid() const { return m_process.processId(); }
    uint32_t mainWindow() const { return m_main ? m_main->id : 0; }
    // The outcomes logged so far ("done: Right Half", "failed: …").
    const QStringList &outcomes() const { return m_outcomes; }
    // Opens the command URL (vellumark://snap/…) as a user does, by starting
    // the program a second time with it; the outcome of the action it asked
    // for, or nothing when the running program never took it.
    QString openURL(const QString &url)
    {
        const qsizetype before = m_outcomes.size();
        if (!sendURL(url)) return {};
        if (!realprocess::waitFor([&] { return m_outcomes.size() > before; })) return {};
        return m_outcomes.at(before);
    }
    // The same, returning once the running program has the URL.
    bool sendURL(const QString &url)
    {
        QProcess second;
        second.start(realprocess::binary(), {url});
        return second.waitForFinished(30000) && second.exitCode() == 0;
    }
    ~LoggedVellumark()
    {
        m_process.kill();
        m_process.waitForFinished(3000);
    }

private:
    void read()
    {
        m_pending += m_process.readAllStandardError();
        static const QRegularExpression outcome(QStringLiteral("window action ((done|failed): .*)$"));
        for (qsizetype end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n')) {
            const QString line = QString::fromUtf8(m_pending.left(end));
            m_pending.remove(0, end + 1);
            std::fprintf(stderr, "%s\n", qUtf8Printable(line));
            if (const auto m = outcome.match(line); m.hasMatch()) m_outcomes << m.captured(1);
        }
    }
    QProcess m_process;
    realprocess::Screen m_screen;
    std::optional<WindowInfo> m_main;
    QByteArray m_pending;
    QStringList m_outcomes;
};

