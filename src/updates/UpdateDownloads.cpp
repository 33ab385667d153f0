/*
 * Names the download folder and lists which files in it can go; nothing is deleted here, the
 * caller gets only paths.
 */
#include "updates/UpdateDownloads.h"

#include <QDir>
#include <QFileInfo>

namespace updates {

QString downloadFolderIn(const QString &temporaryFolder) { return QDir(temporaryFolder).filePath(QStringLiteral("Updates")); }

QStringList supersededDownloads(const QString &folder, const std::optional<QDateTime> &unfinishedBefore,
                                const QString &kept)
{
    // Newest first; links are listed as themselves, never followed.
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Time);
    // Made absolute so that it compares equal to the absolute entry paths below.
    const QString keep = kept.isEmpty() ? QString() : QFileInfo(kept).absoluteFilePath();
    bool keptOne = !keep.isEmpty();
    QStringList out;
    for (const QFileInfo &entry : entries) {
        const QString path = entry.absoluteFilePath();
        // A download still under way writes a hidden, unchecked file.
        if (entry.fileName().startsWith(QLatin1Char('.'))) {
            if (unfinishedBefore && entry.fileName().endsWith(QLatin1String(".unverified")) &&
                entry.lastModified() < *unfinishedBefore)
                out.append(path);
            continue;
        }
        if (path == keep) continue;
        // Without a named file, the first regular entry in newest-first order is spared. A
        // symbolic link never takes that place, so with a newer link and two builds, the link and
        // the older build are listed.
        if (!keptOne && !entry.isSymLink()) {
            keptOne = true;
            continue;
        }
        out.append(path);
    }
    return out;
}

}  // namespace updates
