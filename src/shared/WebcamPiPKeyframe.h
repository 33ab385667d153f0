#pragma once
#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <optional>

// From its time until the next keyframe, sets where the camera bubble sits
// and how big it is, and may override the project's look or hide it.
// Enumeration values stay text; they are parsed when a style is derived.
struct WebcamPiPKeyframe {
    QUuid id;
    double time = 0;
    QString corner = QStringLiteral("bottomTrailing");
    QString size = QStringLiteral("medium");
    double margin = 16;
    std::optional<double> normalizedX;
    std::optional<double> normalizedY;
    std::optional<QString> shape;
    std::optional<QString> background;
    std::optional<QString> backgroundColorHex;
    std::optional<double> blurRadius;
    std::optional<double> borderWidth;
    std::optional<QString> borderColorHex;
    std::optional<QString> borderStyle;
    std::optional<double> opacity;
    std::optional<bool> mirror;
    std::optional<bool> hidden;

    bool operator==(const WebcamPiPKeyframe &) const = default;

    QJsonObject toJson() const;
    // The first five keys are required; the others may be missing or null.
    static std::optional<WebcamPiPKeyframe> fromJson(const QJsonObject &object);
};
