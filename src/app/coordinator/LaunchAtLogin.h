#pragma once
#include <QString>

// Opening the application at login through the desktop's autostart folder:
// $XDG_CONFIG_HOME/autostart/vellumark.desktop.
namespace LaunchAtLogin {

QString autostartEntryPath();
// The entry's text for the given program.
QString autostartEntry(const QString &executable);

// Whether the entry is there and not hidden; false under an automated test run.
bool isLaunchAtLoginEnabled();
// Writes or removes the entry and returns the state that holds afterwards,
// read back from the disk. A failure is logged; the caller tells a refused
// change by comparing the result with its request.
bool setLaunchAtLogin(bool enabled);

}  // namespace LaunchAtLogin
