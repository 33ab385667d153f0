#pragma once
#include "shared/FileOps.h"

#include <QString>
#include <expected>

namespace trash {

// Moves a file or folder (a symlink itself, not its target) to the
// freedesktop Trash: the Trash of the user's data folder, or the volume's own
// .Trash-$uid on another mount, with its .trashinfo. Never deletes: whatever
// can't be moved stays where it is and the error says why.
std::expected<void, FileError> moveToTrash(const QString &path);

}  // namespace trash
