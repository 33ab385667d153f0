#pragma once
#include "windows/CodableRect.h"

#include <QJsonObject>
#include <QString>
#include <optional>

// One remembered window frame. A window without a title is entered as
// "window" (kUntitledWindowTitle).
struct WindowLayoutEntry {
    QString bundleID;
    QString title;
    CodableRect frame;

    QJsonObject toJson() const;
    static std::optional<WindowLayoutEntry> fromJson(const QJsonValue &value);
    bool operator==(const WindowLayoutEntry &) const = default;
};

inline const QString kUntitledWindowTitle = QStringLiteral("window");
