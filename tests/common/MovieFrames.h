#pragma once
// One picture of a movie, decoded by the ffmpeg command line, so that what a
// test reads back never goes through the program's own decoder.
#include <QImage>
#include <QProcess>
#include <QString>

namespace moviefixtures
{

// The frame at `seconds`; a null image when ffmpeg finds none.
inline QImage frameAt(const QString &movie, double seconds)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-ss"), QString::number(seconds),
                  QStringLiteral("-i"), movie, QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"),
                  QStringLiteral("image2pipe"), QStringLiteral("-vcodec"), QStringLiteral("png"), QStringLiteral("-")});
    ffmpeg.waitForFinished(120000);
    return QImage::fromData(ffmpeg.readAllStandardOutput());
}

} // namespace moviefixtures
