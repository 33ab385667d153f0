#pragma once
#include <QString>
#include <functional>

// One permission a guidance list can show: a banner while it is missing.
struct PermissionGuidanceItem {
    QString id;
    QString title;
    QString message;
    bool isGranted = false;
    QString primaryButtonTitle;
    std::function<void()> primaryAction;
};
