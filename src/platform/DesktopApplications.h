#pragma once
#include <QString>
#include <QStringList>
#include <expected>
#include <optional>
#include <vector>

// An application as its .desktop file describes it.
struct DesktopApplication {
    QString id;    // the desktop file id, e.g. "org.example.Viewer.desktop"
    QString path;  // the .desktop file
    QString name;  // Name, localised when the file has the user's language
    QString exec;
    QString icon;
    QString workingDirectory;  // Path
    QStringList mimeTypes;
    bool noDisplay = false;
    QString startupWMClass;  // StartupWMClass: the WM_CLASS its windows carry
};

enum class LaunchError {
    noExec,            // the entry has no command
    invalidExec,       // unbalanced quotes or an unknown field code
    programNotFound,   // the command's program isn't on PATH
    failed,            // the process could not be started
};

// Applications from the XDG data folders and the user's mimeapps.list files.
namespace desktopapps {

// Reads the [Desktop Entry] group of a .desktop file; none when it is not an
// application, is hidden or has no name.
std::optional<DesktopApplication> readDesktopFile(const QString &path, const QString &id = {});

// The applications able to open a MIME type, in the user's order: the
// defaults of mimeapps.list, its added associations, then every other
// installed application that lists the type; removed associations are left
// out; each application once.
std::vector<DesktopApplication> applicationsForMimeType(const QString &mimeType);
// The same for a file, by the type of its name and content (and the types it
// derives from, after its own).
std::vector<DesktopApplication> applicationsForFile(const QString &path);

// The Exec line turned into an argument list for `files`, following the
// desktop entry rules: quoting, %f %F %u %U %i %c %k %%, deprecated codes
// dropped; with no file code the files are appended. The file names are
// arguments, never parsed: nothing goes through a shell.
std::expected<QStringList, LaunchError> expandExec(const DesktopApplication &app, const QStringList &files);

// The name users know for the application whose windows carry this WM_CLASS
// (its class, else its instance): the entry whose StartupWMClass equals it,
// else the entry whose file id (without ".desktop", or its last
// reverse-domain part) equals it, compared without case. None when no entry
// matches. The second form reads the installed entries once per process.
std::optional<QString> nameForWindowClass(const QString &windowClass, const std::vector<DesktopApplication> &apps);
std::optional<QString> nameForWindowClass(const QString &windowClass);

// Starts the application on the file as its own process.
std::expected<void, LaunchError> launch(const DesktopApplication &app, const QString &file);
// The same for an application given by its .desktop file.
std::expected<void, LaunchError> openFileWithApplication(const QString &file, const QString &desktopFilePath);

}  // namespace desktopapps
