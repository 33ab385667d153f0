#pragma once
#include "history/HistoryStore.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Captures of ours that the history file does not list: taken while the
// history could not be written and never written since. They are found by
// their names alone: a file directly in one of our capture folders whose name
// our screenshot or recording template makes (the date and time of the
// capture, "-2", "-3", … for a second capture in the same second), never a
// companion, an edited copy or anyone else's file. Reads the disk: call it
// off the GUI thread.
namespace MissedCaptures {

// The moment a capture named by one of our templates was taken (local time,
// whole seconds), or none for any other name.
std::optional<QDateTime> captureMoment(const QString &fileName);
std::optional<CaptureKind> captureKind(const QString &fileName);

struct VideoFacts {
    int pixelWidth = 0;
    int pixelHeight = 0;
    double durationSeconds = 0;
};
// Reads a movie's size and length; none when nothing in it plays.
using VideoProbe = std::function<std::optional<VideoFacts>(const QString &path)>;

struct Scan {
    QStringList folders;
    // Standardised paths the history lists, or that something else settles
    // (a recording still to be recovered): never entries of their own.
    QSet<QString> known;
    // Captures taken after this moment belong to the running program, which
    // lists them itself.
    QDateTime startedAt;
    // Captures older than this would expire at once: they stay untouched.
    std::optional<QDateTime> expiryCutoff;
    VideoProbe probe;
};

// The entries for the captures the history misses, newest first: a picture
// whose size can be read, a movie the probe can play. Regular files only,
// never through a link; each folder is listed flat, and once.
QList<HistoryItem> find(const Scan &scan);

// Puts each found entry (newest first) before the first entry no newer than
// it, so the history stays newest first around what it already holds.
void merge(HistoryStore &store, const QList<HistoryItem> &found);

// A path as the scan compares it.
QString standardized(const QString &path);

}  // namespace MissedCaptures
