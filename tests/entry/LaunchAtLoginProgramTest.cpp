// The launch-at-login entry names the program that runs: a copy of this
// test program stands in for an installed one, and a package upgrade
// replaces its file while it runs. (Qt reads the program's path when it
// loads its platform plugin, before anything can replace the file.)

#include "app/coordinator/LaunchAtLogin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs in the copy: has its file replaced, then turns launch at login on.
TEST(LaunchAtLoginChild, DISABLED_TurnsOnAfterItsFileWasReplaced)
{
    const QString self = qEnvironmentVariable("VELLUMARK_PROGRAM_FILE");
    ASSERT_TRUE(QFile::remove(self));
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("VELLUMARK_NEW_FILE"), self));  // dpkg puts the new file in place
    ASSERT_TRUE(LaunchAtLogin::setLaunchAtLogin(true));
}

QString execLineOf(const QString &entryPath)
{
    QFile f(entryPath);
    if (!f.open(QIODevice::ReadOnly)) return {};
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("Exec=")) return QString::fromUtf8(line.mid(5));
    return {};
}

TEST(LaunchAtLogin, TheEntryNamesTheRunningProgramAfterAnUpgradeReplacedItsFile)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(QDir().mkpath(tmp.filePath("usr/bin")));
    const QString installed = tmp.filePath("usr/bin/vellumark-under-test");
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), installed));
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), tmp.filePath("new-file")));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", tmp.filePath("config"));
    env.insert("VELLUMARK_NEW_FILE", tmp.filePath("new-file"));
    env.insert("VELLUMARK_PROGRAM_FILE", installed);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("XCTestConfigurationFilePath");
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(installed, {"--gtest_also_run_disabled_tests",
                            "--gtest_filter=LaunchAtLoginChild.DISABLED_TurnsOnAfterItsFileWasReplaced"});
    ASSERT_TRUE(child.waitForFinished(-1));
    ASSERT_EQ(child.exitCode(), 0);
    EXPECT_EQ(execLineOf(tmp.filePath("config/autostart/vellumark.desktop")), '"' + installed + '"');
}

}  // namespace
