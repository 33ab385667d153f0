#pragma once
#include "shared/WebcamPiPKeyframe.h"
#include "shared/WebcamPiPLayout.h"
#include "shared/FileOps.h"

#include <QByteArray>
#include <expected>
#include <optional>
#include <vector>

struct RecordingConfig;

// The camera bubble's look and keyframes for a recording whose camera was
// kept in its own movie, stored beside the recording as "<stem>-pip.json".
struct WebcamPiPEditProject {
    bool editable = true;
    QString shape = QStringLiteral("roundedRect");
    QString background = QStringLiteral("none");
    QString backgroundColorHex = QStringLiteral("1F2937");
    double blurRadius = 12;
    double opacity = 1;
    double borderWidth = 2;
    QString borderColorHex = QStringLiteral("FFFFFF");
    QString borderStyle = QStringLiteral("solid");
    bool mirror = true;
    std::vector<WebcamPiPKeyframe> keyframes;

    bool operator==(const WebcamPiPEditProject &) const = default;

    static QString sidecarURL(const QString &videoPath);
    // The project a recording made with its camera kept apart starts with
    // (defined with the recording settings).
    static WebcamPiPEditProject fromRecordingConfig(const RecordingConfig &config);
    // The sidecar when it exists, decodes and is editable, normalised.
    static std::optional<WebcamPiPEditProject> load(const QString &videoPath);
    // An editable project whose camera movie is there as well.
    static bool canEdit(const QString &videoPath);
    std::expected<void, FileError> save(const QString &videoPath) const;

    void normalize();
    static std::optional<WebcamPiPKeyframe> keyframeAt(const std::vector<WebcamPiPKeyframe> &keyframes, double t);
    static std::vector<WebcamPiPKeyframe> upsertKeyframe(const WebcamPiPKeyframe &keyframe,
                                                         const std::vector<WebcamPiPKeyframe> &keyframes,
                                                         double tolerance);
    static std::vector<WebcamPiPKeyframe> removeKeyframe(const QUuid &id, const std::vector<WebcamPiPKeyframe> &keyframes);
    WebcamPiPCompositor::Style baseStyle() const;
    static WebcamPiPCompositor::Style styleAt(const std::vector<WebcamPiPKeyframe> &keyframes,
                                              const WebcamPiPCompositor::Style &base, double t);
    // The style in effect at t, on this project's own base.
    WebcamPiPCompositor::Style styleAt(double t) const { return styleAt(keyframes, baseStyle(), t); }

    QByteArray toJsonBytes() const;
    static std::optional<WebcamPiPEditProject> fromJsonBytes(const QByteArray &bytes);
};
