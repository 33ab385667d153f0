/*
 * Checks that the parts of a speech model exist, without opening them.
 */
#include "shared/SpeechModel.h"

#include <QDir>
#include <QFileInfo>

bool isCompleteSpeechModel(const QString &folder)
{
    const QDir dir(folder);
    // With an empty path, QDir would look in the current directory.
    return !folder.isEmpty() && QFileInfo(dir.filePath(QStringLiteral("en-us"))).isDir() &&
           QFileInfo(dir.filePath(QStringLiteral("en-us.lm.bin"))).isFile() &&
           QFileInfo(dir.filePath(QStringLiteral("cmudict-en-us.dict"))).isFile();
}
