/*
 * Cuts a path after its last slash, drops the name's last extension and appends a fixed suffix.
 * stem() and extension() share extensionDot(), so they agree on where a name splits. As the
 * extension is dropped, a.png and a.mp4 in one folder share all companion names except the one
 * from pipVideoURL().
 */
#include "shared/CompanionFiles.h"


namespace companionfiles {

namespace {

// Gives 5 for "a.tar.gz", and -1 for "clip", ".hidden" and "clip.".
int extensionDot(const QString &fileName)
{
    // A leading dot starts a hidden name, not an extension; a trailing dot
    // has nothing after it.
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > 0 && dot < fileName.size() - 1 ? dot : -1;
}

// Keeps the slash so that a name can be appended directly; a bare file name gives an empty folder
// and stays relative.
QString folderOf(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString nameOf(const QString &path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

// Only the name goes to stem(), so a dot in a folder, as in "/v.1/clip", is not taken for an
// extension.
QString beside(const QString &path, const QString &suffix) { return folderOf(path) + stem(nameOf(path)) + suffix; }

}  // namespace

QString stem(const QString &fileName)
{
    const int dot = extensionDot(fileName);
    return dot < 0 ? fileName : fileName.left(dot);
}

QString extension(const QString &fileName)
{
    const int dot = extensionDot(fileName);
    return dot < 0 ? QString() : fileName.mid(dot + 1);
}

QString webcamSidecarURL(const QString &videoPath) { return beside(videoPath, QStringLiteral("-webcam.mp4")); }
QString pipEditSidecarURL(const QString &videoPath) { return beside(videoPath, QStringLiteral("-pip.json")); }
QString subtitlesSidecarURL(const QString &videoPath) { return beside(videoPath, QStringLiteral("-subs.json")); }

QString pipVideoURL(const QString &capturePath)
{
    QString ext = extension(nameOf(capturePath));
    if (ext.isEmpty()) ext = QStringLiteral("mp4");
    return beside(capturePath, QStringLiteral("-pipvideo.") + ext);
}

QString projectFileURL(const QString &capturePath) { return beside(capturePath, QStringLiteral(".vellumark")); }

QStringList companionFileURLs(const QString &capturePath)
{
    return {projectFileURL(capturePath), webcamSidecarURL(capturePath), pipEditSidecarURL(capturePath),
            subtitlesSidecarURL(capturePath), pipVideoURL(capturePath)};
}

}  // namespace companionfiles
