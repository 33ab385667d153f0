#pragma once
#include "windows/WindowSnapAction.h"

#include <QJsonObject>
#include <QString>
#include <optional>

// A per-application override: `leftHalf` and `rightHalf` carry out
// `preferredAction` instead. `preferredDisplayIndex` is stored, never read.
struct WindowAppRule {
    QString bundleID;
    std::optional<WindowSnapAction> preferredAction;
    std::optional<int> preferredDisplayIndex;

    QJsonObject toJson() const;
    static std::optional<WindowAppRule> fromJson(const QJsonValue &value);
    bool operator==(const WindowAppRule &) const = default;
};
