#pragma once
#include <QString>
#include <QStringList>

// The files that belong to a capture and lie beside it, named after its
// stem (the file name without its last extension). Pure path computations:
// nothing needs to exist. Whoever writes one of these files marks it with
// fileops::setCompanionMarker so housekeeping can tell it from the user's.
namespace companionfiles {

// "Shot.png" -> "Shot"; "clip" -> "clip".
QString stem(const QString &fileName);
// The text after the last dot of the name, or empty.
QString extension(const QString &fileName);

// The recorder's camera movie: stem + "-webcam.mp4".
QString webcamSidecarURL(const QString &videoPath);
// The picture-in-picture edit project: stem + "-pip.json".
QString pipEditSidecarURL(const QString &videoPath);
// The subtitles: stem + "-subs.json".
QString subtitlesSidecarURL(const QString &videoPath);
// The rendered picture-in-picture video: stem + "-pipvideo." + the
// capture's own extension ("mp4" when it has none).
QString pipVideoURL(const QString &capturePath);
// The project file that nothing writes any more: stem + ".vellumark".
QString projectFileURL(const QString &capturePath);

// All five, in this order: project file, camera movie, picture-in-picture
// edit, subtitles, picture-in-picture video.
QStringList companionFileURLs(const QString &capturePath);

}  // namespace companionfiles
