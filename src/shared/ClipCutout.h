#pragma once
#include <QJsonObject>
#include <QUuid>
#include <optional>

// One span removed from inside a clip's trim range, in source seconds.
struct ClipCutout {
    QUuid id;
    double start = 0;
    double end = 0;

    bool operator==(const ClipCutout &) const = default;

    QJsonObject toJson() const;
    // Every key is required; a missing key or a wrong type gives no value.
    static std::optional<ClipCutout> fromJson(const QJsonObject &object);
};

// The canonical upper-case text form every file of ours stores a UUID in.
QString uuidText(const QUuid &id);
