#pragma once
#include <QImage>
#include <QString>
#include <QStringList>
#include <vector>

// Media made with the ffmpeg command line for the export tests, and readers
// that look at the results the way a user's player would.
namespace fixtures {

// Runs ffmpeg quietly with the given arguments; true when it succeeded.
bool ffmpeg(const QStringList &arguments);
// ffprobe's value of one entry (e.g. "format_tags=major_brand").
QString ffprobe(const QString &path, const QString &entries, const QString &streams = QString());

// A 480 x 270 movie at 30 frames per second whose frames show their own
// number as 12 black-or-white blocks, with a tone of 200 + 100 × floor(t / 10) Hz.
bool countingMovie(const QString &path, double seconds, const QString &size = QStringLiteral("480x272"));
// Reads the frame numbers back, one per decoded frame, with their times.
struct CountedFrame {
    double time;
    int number;
};
std::vector<CountedFrame> readCounter(const QString &path);

// A plain movie of one colour.
bool colourMovie(const QString &path, const QString &colour, const QString &size, double seconds, bool withTone = false);

}  // namespace fixtures
