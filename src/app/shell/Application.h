#pragma once
#include <QString>
#include <QStringList>
#include <optional>

// Runs the application; returns the process exit code: 0 when it ran or a
// running instance took the arguments, 1 when it could not start, 2 for an
// unknown option or a command URL it refuses.
int runVellumark(int argc, char **argv);

// What a launch's command line (without the program's name) asks for, read
// before anything connects to the display.
struct LaunchRequest {
    enum class Kind { run, help, version, usageError };
    Kind kind = Kind::run;
    // For usageError: what is wrong, one line without the program's name.
    QString problem;
};
// Options and arguments in order; the first that decides wins. Qt's own
// standard options (-display, -platform, -session, …) are let through for Qt.
// Every other argument must be a vellumark: URL.
LaunchRequest readLaunchArguments(const QStringList &arguments);
// The first command URL among the arguments whose action the application
// doesn't know, as the one line that tells the user; none when it knows them all.
std::optional<QString> refusedCommandURL(const QStringList &arguments);
// Why the application turns these arguments down (a usage error or a refused
// command URL), one line; none when it takes them. The running instance
// answers a hand-over with it.
std::optional<QString> launchArgumentsRefusal(const QStringList &arguments);
// The text of --help and of --version.
QString usageText();
QString versionText();
