/*
 * Maps each error to the tail of a sentence, so the phrases start in lower case and carry no full
 * stop.
 */
#include "history/FileFailureCause.h"

QString fileFailureCause(FileError error)
{
    switch (error) {
    case FileError::noSpace: return QStringLiteral("the disk is full");
    case FileError::permissionDenied: return QStringLiteral("writing to its folder isn’t permitted");
    case FileError::notAFolder: return QStringLiteral("a file is in the way of its folder");
    case FileError::notFound: return QStringLiteral("its folder is gone");
    case FileError::exists: return QStringLiteral("a file of the same name is in the way");
    case FileError::unsafe: return QStringLiteral("its folder isn’t private to this user");
    case FileError::notRegular: return QStringLiteral("something other than a file is in its place");
    case FileError::tooLarge: return QStringLiteral("the file is too large");
    case FileError::link: return QStringLiteral("a link is in its place");
    // Leaves the switch for the general phrase below, which also serves a value outside the
    // enumerators. With no default case, a compiler can warn when a new enumerator lacks its
    // phrase.
    case FileError::failed: break;
    }
    return QStringLiteral("the file system refused the write");
}
