#pragma once
#include "shared/SubtitleCue.h"
#include "shared/FileOps.h"

#include <QByteArray>
#include <QString>
#include <expected>
#include <optional>
#include <vector>

struct ClipProject;
struct TimedWord;

// The captions of one clip. Cue times are source seconds.
struct SubtitleProject {
    std::vector<SubtitleCue> cues;

    bool operator==(const SubtitleProject &) const = default;

    void normalize();
    static std::vector<SubtitleCue> sortAndMerge(const std::vector<SubtitleCue> &cues, double gap);
    static std::vector<SubtitleCue> cuesAt(const std::vector<SubtitleCue> &cues, double t);
    static std::vector<SubtitleCue> setTextAt(const std::vector<SubtitleCue> &cues, const QString &text, double t,
                                              double defaultLength, double upperLimit);
    static std::vector<SubtitleCue> shifted(const std::vector<SubtitleCue> &cues, double delta);
    // Cue times given in output time, mapped back onto the source.
    static std::vector<SubtitleCue> remapped(const std::vector<SubtitleCue> &cues, const ClipProject &project);
    // Groups a transcript's timed words into readable cues.
    static std::vector<SubtitleCue> cuesFromWords(const std::vector<TimedWord> &words, int maxLength, double maxGap,
                                                  double maxSpan);

    // SubRip text in and out. The reader never fails: what it can't read it
    // skips.
    static std::vector<SubtitleCue> parseSRT(const QString &text);
    static QString srtText(const std::vector<SubtitleCue> &cues);
    // SubRip files as the user hands them over: UTF-8 or UTF-16 with a
    // byte-order mark, UTF-8 without one.
    static QString decodeSRTBytes(const QByteArray &bytes);
    // The strict reading the captions panel uses: UTF-8 (a byte-order mark
    // names UTF-16), else UTF-16 (little-endian without a mark); none when
    // the bytes are neither.
    static std::optional<QString> readSRTBytes(const QByteArray &bytes);

    // The compact JSON form (keys in the order cues / id, start, end, text);
    // none when a time is not finite.
    std::optional<QByteArray> toJsonBytes() const;
    static std::optional<SubtitleProject> fromJsonBytes(const QByteArray &bytes);

    // "<stem>-subs.json" beside the video.
    static QString sidecarURL(const QString &videoPath);
    // Atomic write of the normalised copy, then the companion marker.
    std::expected<void, FileError> saveSidecar(const QString &videoPath) const;
    static void deleteSidecar(const QString &videoPath);
};

QString formatSRTTimestamp(double seconds);
std::optional<double> parseSRTTimestamp(const QString &text);
