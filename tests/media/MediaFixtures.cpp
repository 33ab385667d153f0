/*
 * Generates small test movies by running the ffmpeg command line on its synthetic lavfi sources,
 * and reads results back through ffprobe or VideoFrameDecoder. The movie makers build an argument
 * list and pass it to one blocking runner, whose result they return. The counting movie and its
 * reader share a pixel layout, so a change to the block grid in one must be made in the other.
 */
#include "MediaFixtures.h"

#include "modules/media/clips/VideoFrameDecoder.h"

#include <QProcess>

namespace fixtures {

bool ffmpeg(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} + arguments);
    // The wait has no time limit. It returns false when the program could not start, and the exit
    // code means something only after a normal exit, so both are checked before it.
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString ffprobe(const QString &path, const QString &entries, const QString &streams)
{
    QStringList args{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"), entries,
                     QStringLiteral("-of"), QStringLiteral("default=noprint_wrappers=1:nokey=1")};
    if (!streams.isEmpty()) args << QStringLiteral("-select_streams") << streams;
    QProcess p;
    p.start(QStringLiteral("ffprobe"), args << path);
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

bool countingMovie(const QString &path, double seconds, const QString &size)
{
    // Block k, counted from the left, is 40 pixels wide and shows bit k: frame 5 has blocks 0 and
    // 2 white. Twelve bits wrap to 0 at frame 4096, about 136 s in.
    const QString video = QStringLiteral("color=c=black:s=%1:r=30:d=%2,format=gray,"
                                         "geq=lum='if(lt(Y,64),255*mod(floor(N/pow(2,floor(X/40))),2),128)'")
                              .arg(size)
                              .arg(seconds);
    const QString audio = QStringLiteral("aevalsrc='0.5*sin(2*PI*t*(200+100*floor(t/10)))':s=48000:d=%1").arg(seconds);
    return ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), video, QStringLiteral("-f"),
                   QStringLiteral("lavfi"), QStringLiteral("-i"), audio, QStringLiteral("-c:v"), QStringLiteral("libx264"),
                   QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-qp"), QStringLiteral("10"),
                   QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-g"), QStringLiteral("60"),
                   QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-shortest"), path});
}

std::vector<CountedFrame> readCounter(const QString &path)
{
    std::vector<CountedFrame> out;
    auto reader = VideoFrameDecoder::open(path);
    if (!reader) return out;
    while (AVFrame *frame = (*reader)->next()) {
        const QImage image = (*reader)->image(frame);
        // Sampling points scale with the picture, so resized exports still read: at 240 pixels
        // wide, bit 3 is sampled at x = 70, its block's centre.
        const double sx = image.width() / 480.0, sy = image.height() / 272.0;
        int n = 0;
        for (int bit = 0; bit < 12; ++bit)
            if (qGray(image.pixel(int((bit * 40 + 20) * sx), int(32 * sy))) > 128) n |= 1 << bit;
        out.push_back({(*reader)->time(), n});
    }
    return out;
}

bool colourMovie(const QString &path, const QString &colour, const QString &size, double seconds, bool withTone)
{
    QStringList args{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("color=c=%1:s=%2:r=30:d=%3").arg(colour, size).arg(seconds)};
    // The tone's input must precede the codec options, which ffmpeg applies to the output that
    // follows them.
    if (withTone)
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds) << QStringLiteral("-c:a")
             << QStringLiteral("aac") << QStringLiteral("-shortest");
    args << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset") << QStringLiteral("ultrafast")
         << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p") << path;
    return ffmpeg(args);
}

}  // namespace fixtures
