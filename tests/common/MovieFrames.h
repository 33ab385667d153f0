#pragma once
// One picture of a movie, decoded by the ffmpeg command line, so that what a
// test reads back never goes through the program's own decoder.
#include <QImage>
#include <QProcess>
#include <QString>

#include <algorithm>
#include <vector>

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
    ffmpeg.waitForFinished(-1);
    return QImage::fromData(ffmpeg.readAllStandardOutput());
}

// The presentation times of a movie's pictures, in order, by ffprobe.
inline std::vector<double> packetTimes(const QString &movie)
{
    QProcess p;
    p.start(QStringLiteral("ffprobe"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v"),
             QStringLiteral("-show_entries"), QStringLiteral("packet=pts_time"), QStringLiteral("-of"),
             QStringLiteral("csv=p=0"), movie});
    p.waitForFinished(-1);
    std::vector<double> times;
    for (const QString &line :
         QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        times.push_back(line.toDouble());
    std::sort(times.begin(), times.end());
    return times;
}

} // namespace moviefixtures
