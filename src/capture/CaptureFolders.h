#pragma once
#include <QString>
#include <expected>

#include "shared/FileOps.h"

// The first path near `path` at which nothing exists yet: the path itself,
// else "stem-2.ext" … "stem-10000.ext", else an upper-case UUID name.
QString uniqueFileURL(const QString &path);

// Creates the folder and its missing parents; an existing folder is no error.
std::expected<void, FileError> ensureDirectory(const QString &path);

// Where the application keeps its own files: $XDG_DATA_HOME/Vellumark.
QString makeLibraryRoot();
// The user's pictures folder, the base of the default captures folder.
QString makeDefaultCapturesDirectory();
// The home folder from the password database, else $HOME.
QString realHomeDirectory();

inline const QString kAppFolderName = QStringLiteral("Vellumark");
