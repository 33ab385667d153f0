#pragma once
// Movies with known speech for the captions tests: espeak-ng says known
// sentences, FFmpeg puts them at given times under a test picture. Header
// only, so every test program can make them.

#include "common/StateWait.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtEndian>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace speechfixtures {

struct Line {
    double at;  // seconds into the movie
    QString text;
};

inline bool run(const QString &program, const QStringList &arguments, int timeoutMs = statewait::untilItHolds())
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    return process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Where a sound file of espeak-ng's (16-bit mono WAV) is voiced: the first
// and last sample above a whisper, in seconds; none when it can't be read.
inline std::optional<std::pair<double, double>> voicedSpan(const QString &wav)
{
    QFile file(wav);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 44 || !bytes.startsWith("RIFF")) return std::nullopt;
    const auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(bytes.constData() + at); };
    const quint32 rate = u32(24);
    for (qsizetype at = 12; at + 8 <= bytes.size(); at += 8 + qsizetype(u32(at + 4))) {
        if (bytes.mid(at, 4) != "data") continue;
        const qsizetype count = std::min<qsizetype>(u32(at + 4), bytes.size() - at - 8) / 2;
        const auto *samples = reinterpret_cast<const qint16 *>(bytes.constData() + at + 8);
        qsizetype first = -1, last = -1;
        for (qsizetype i = 0; i < count; ++i)
            if (std::abs(int(qFromLittleEndian(samples[i]))) > 600) {
                if (first < 0) first = i;
                last = i;
            }
        if (first < 0 || rate == 0) return std::nullopt;
        return std::pair{double(first) / rate, double(last + 1) / rate};
    }
    return std::nullopt;
}

// A movie of `seconds` with a moving test picture; `lines` are spoken at
// their times, the rest is silence. `sound` false leaves out the sound
// stream altogether. `spoken`, when given, gets each line's voiced span in
// the movie's seconds.
inline bool speechMovie(const QString &path, double seconds, const std::vector<Line> &lines, bool sound = true,
                        std::vector<std::pair<double, double>> *spoken = nullptr)
{
    const QDir folder = QFileInfo(path).dir();
    QStringList args{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                     QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("testsrc2=s=320x240:r=15:d=%1").arg(seconds)};
    QString graph;
    if (sound) {
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("anullsrc=r=22050:cl=mono:d=%1").arg(seconds);
        QString mix = QStringLiteral("[1:a]");
        for (size_t i = 0; i < lines.size(); ++i) {
            const QString wav = folder.filePath(QStringLiteral(".speech-%1-%2.wav").arg(QFileInfo(path).baseName()).arg(i));
            if (!run(QStringLiteral("espeak-ng"),
                     {QStringLiteral("-v"), QStringLiteral("en-us"), QStringLiteral("-s"), QStringLiteral("140"),
                      QStringLiteral("-w"), wav, lines[i].text}))
                return false;
            if (spoken) {
                const auto span = voicedSpan(wav);
                if (!span) return false;
                spoken->emplace_back(lines[i].at + span->first, lines[i].at + span->second);
            }
            args << QStringLiteral("-i") << wav;
            const int ms = int(lines[i].at * 1000);
            graph += QStringLiteral("[%1:a]adelay=%2:all=1[s%3];").arg(i + 2).arg(ms).arg(i);
            mix += QStringLiteral("[s%1]").arg(i);
        }
        graph += mix + QStringLiteral("amix=inputs=%1:duration=first:normalize=0[a]").arg(lines.size() + 1);
        args << QStringLiteral("-filter_complex") << graph << QStringLiteral("-map") << QStringLiteral("0:v")
             << QStringLiteral("-map") << QStringLiteral("[a]") << QStringLiteral("-c:a") << QStringLiteral("aac");
    }
    args << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset") << QStringLiteral("ultrafast")
         << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p") << QStringLiteral("-t") << QString::number(seconds)
         << path;
    const bool ok = run(QStringLiteral("ffmpeg"), args);
    for (size_t i = 0; i < lines.size(); ++i)
        QFile::remove(folder.filePath(QStringLiteral(".speech-%1-%2.wav").arg(QFileInfo(path).baseName()).arg(i)));
    return ok;
}

// A movie whose sound is a tone that changes pitch: `tones` are (from, Hz)
// pairs, each lasting until the next.
inline bool toneMovie(const QString &path, double seconds, const std::vector<std::pair<double, int>> &tones)
{
    QString freq = QString::number(tones.back().second);
    for (auto it = tones.rbegin() + 1; it != tones.rend(); ++it)
        freq = QStringLiteral("if(lt(t\\,%1)\\,%2\\,%3)").arg((it - 1)->first).arg(it->second).arg(freq);
    return run(QStringLiteral("ffmpeg"),
               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc2=s=160x120:r=10:d=%1").arg(seconds),
                QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("aevalsrc=0.5*sin(2*PI*%1*t):s=48000:d=%2").arg(freq).arg(seconds), QStringLiteral("-c:v"),
                QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"),
                QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"), path});
}

}  // namespace speechfixtures
