#include "recording/RecordingFileName.h"

#include "capture/CaptureFolders.h"
#include "capture/FilenameTemplate.h"

#include <QDir>
#include <QFileInfo>

QString recordingFileName(const QString &pattern, const QDateTime &moment)
{
    QString name = FilenameTemplate::sanitizedFileName(FilenameTemplate::expand(pattern, moment, std::nullopt));
    const QString suffix = QFileInfo(name).suffix();
    if (!suffix.isEmpty() && suffix.size() <= 5 && suffix.at(0).isLetter() && !suffix.contains(QLatin1Char(' ')))
        name.chop(suffix.size() + 1);
    if (name.isEmpty()) name = QStringLiteral("Vellumark");
    return name + QStringLiteral(".mp4");
}

QString recordingOutputPath(const QString &folder, const QString &pattern, const QDateTime &moment)
{
    return uniqueFileURL(QDir(folder).filePath(recordingFileName(pattern, moment)));
}
