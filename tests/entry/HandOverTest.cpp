// A launch while a copy runs hands its arguments over from the small
// program alone: it never maps Qt or the application module, speaks the
// running copy's protocol exactly, and leaves every argument it is not sure
// of to the full program.

#include "app/shell/Application.h"
#include "app/shell/SingleInstance.h"
#include "entry/LaunchProgram.h"
#include "front/HandOver.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Arguments the small program must either hand over exactly as the full
// program would, or leave to it.
struct Argument {
    const char *text;
    bool plain;  // the small program hands it over itself
};
constexpr Argument kArguments[] = {
    {"vellumark://snap/left-half", true},
    {"VELLUMARK://SNAP/leftHalf", true},
    {"vellumark://palette", true},
    {"vellumark://switcher/", true},
    {"vellumark://snap/no-such-action", true},  // the running copy refuses it
    {"vellumark://snap/a.b_c~d-9", true},
    {"vellumark://snap/..", true},
    {"vellumark:palette", false},
    {"vellumark://", false},
    {"vellumark:///left-half", false},
    {"vellumark:////x", false},
    {"vellumark://snap//left-half", false},
    {"vellumark://snap/left%20half", false},
    {"vellumark://snap/left half", false},
    {"vellumark://sn4p/left-half", false},
    {"vellumark://snap/\"x", false},
    {"vellumark://snap/\\x", false},
    {"vellumark://snap/l\xc3\xa9" "ft", false},
    {"vellumarkx://snap/left-half", false},
    {"https://example.com/", false},
    {"--help", false},
    {"--version", false},
    {"-display", false},
    {"", false},
};

TEST(HandOver, HandsOverOnlyWhatTheFullProgramTakesOnItsCommandLine)
{
    for (const Argument &a : kArguments) {
        EXPECT_EQ(handover::isPlainCommandURL(a.text), a.plain) << a.text;
        if (handover::isPlainCommandURL(a.text)) {
            EXPECT_EQ(readLaunchArguments({QString::fromUtf8(a.text)}).kind, LaunchRequest::Kind::run) << a.text;
        }
    }
    // A host longer than one DNS label is left to the full program.
    const QByteArray longHost = "vellumark://" + QByteArray(64, 's') + "/left-half";
    EXPECT_FALSE(handover::isPlainCommandURL(longHost.constData()));
}

struct Launch {
    int exitCode = -1;
    QString err;
    QString loaderLog;
};

// Starts the program with the dynamic loader writing every file it maps to a
// log.
Launch launchLogged(const QStringList &arguments)
{
    QTemporaryDir logs;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LD_DEBUG", "files");
    env.insert("LD_DEBUG_OUTPUT", logs.filePath("ld"));
    const LaunchResult run = launchProgram(arguments, env);
    Launch logged{run.exitCode, run.err, {}};
    for (const QFileInfo &log : QDir(logs.path()).entryInfoList(QDir::Files)) {
        QFile f(log.filePath());
        if (f.open(QIODevice::ReadOnly)) logged.loaderLog += QString::fromLocal8Bit(f.readAll());
    }
    return logged;
}

TEST(HandOver, ASecondLaunchDeliversWithoutLoadingTheApplication)
{
    SingleInstance first;
    first.setArgumentCheck(&launchArgumentsRefusal);
    ASSERT_EQ(first.claim({}), SingleInstance::Role::primary);
    QSignalSpy received(&first, &SingleInstance::argumentsReceived);

    const struct {
        QStringList arguments;
        int exitCode;
        QString err;  // the one line on stderr; empty: stderr stays empty
    } cases[] = {
        {{"vellumark://snap/left-half", "VELLUMARK://palette"}, 0, {}},
        {{}, 0, {}},  // "reopen": an empty list
        {{"vellumark://snap/no-such-action"}, 2,
         "vellumark: the running instance refused the arguments: " +
             *refusedCommandURL({"vellumark://snap/no-such-action"})},
    };
    for (const auto &c : cases) {
        received.clear();
        const Launch run = launchLogged(c.arguments);
        const std::string what = c.arguments.join(' ').toStdString();
        EXPECT_EQ(run.exitCode, c.exitCode) << what << run.err.toStdString();
        EXPECT_EQ(run.err.trimmed(), c.err) << what;
        // The running copy hands on what it refused too, so it can show it.
        ASSERT_EQ(received.size(), 1) << what;
        EXPECT_EQ(received.at(0).at(0).toStringList(), c.arguments) << what;

        ASSERT_FALSE(run.loaderLog.isEmpty()) << what << ": the loader wrote no log";
        EXPECT_TRUE(run.loaderLog.contains("libc.so")) << what;
        for (const char *heavy : {"vellumark-app.so", "libQt6Core", "libavcodec", "libtesseract", "libstdc++"})
            EXPECT_FALSE(run.loaderLog.contains(heavy)) << what << " mapped " << heavy;
    }
}

TEST(HandOver, ArgumentsItIsNotSureOfStillReachTheFullProgram)
{
    SingleInstance first;
    first.setArgumentCheck(&launchArgumentsRefusal);
    ASSERT_EQ(first.claim({}), SingleInstance::Role::primary);
    QSignalSpy received(&first, &SingleInstance::argumentsReceived);

    // A percent-escaped action the full program decodes, and a usage
    // mistake it answers itself without asking the running copy.
    const Launch escaped = launchLogged({"vellumark://snap/left%2Dhalf"});
    EXPECT_EQ(escaped.exitCode, 0) << escaped.err.toStdString();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.at(0).at(0).toStringList(), QStringList{"vellumark://snap/left%2Dhalf"});
    EXPECT_TRUE(escaped.loaderLog.contains("vellumark-app.so"));

    received.clear();
    const Launch mistake = launchLogged({"https://example.com/"});
    EXPECT_EQ(mistake.exitCode, 2);
    EXPECT_TRUE(mistake.err.contains("is not a vellumark:// command URL")) << mistake.err.toStdString();
    EXPECT_EQ(received.size(), 0);
}

}  // namespace
