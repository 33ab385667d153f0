#pragma once
#include "shared/ClipCutout.h"

#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

// The edit of one recording or imported video. All times are seconds on the
// source file's timeline; the exported result (trimmed and cut) has its own
// output timeline.
struct ClipProject {
    // A stretch of the source that survives the edit.
    struct Segment {
        double start = 0;
        double end = 0;
        bool operator==(const Segment &) const = default;
    };

    QString sourceFileName;
    double duration = 0;
    double trimIn = 0;
    double trimOut = 0;
    bool muted = false;
    int outputFPS = 1;
    std::vector<double> splitPoints;
    std::vector<ClipCutout> cutouts;
    std::optional<double> pendingCutStart;

    bool operator==(const ClipProject &) const = default;

    // The whole source kept, nothing cut, normalised.
    static ClipProject make(const QString &sourcePath, int frameRate, double duration);

    void normalize();
    static std::vector<ClipCutout> normalizedCutouts(const std::vector<ClipCutout> &cutouts, double lo, double hi);
    void addCutout(double a, double b);
    bool removeCutout(const QUuid &id);
    std::optional<ClipCutout> cutoutAt(double t) const;

    std::vector<Segment> keptSegments() const;
    double keptDuration() const;
    static double keptDuration(const std::vector<Segment> &segments);
    static std::optional<double> outputTime(const std::vector<Segment> &segments, double sourceTime);
    static std::optional<double> sourceTime(const std::vector<Segment> &segments, double outputTime);
    std::vector<double> gifSampleTimes(int fps, int maximumCount) const;
    // None when the project can be exported, else the sentence to show.
    std::optional<QString> exportValidationMessage() const;

    QJsonObject toJson() const;
    static std::optional<ClipProject> fromJson(const QJsonObject &object);
};

// "m:ss.t" with minutes unbounded; negative times read 0:00.0.
QString formatClipTime(double seconds);
