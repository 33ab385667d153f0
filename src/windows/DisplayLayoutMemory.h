#pragma once
#include "windows/WindowLayoutEntry.h"

#include <QJsonObject>
#include <QString>
#include <map>
#include <optional>
#include <vector>

// One window layout per display arrangement, at most kMaxArrangements.
struct DisplayLayoutMemory {
    static constexpr size_t kMaxArrangements = 12;

    std::map<QString, std::vector<WindowLayoutEntry>> layouts;  // by setup id
    std::optional<QString> lastSetupID;

    // Remembers `entries` for `setupID`, makes it the last one, prunes.
    void record(const QString &setupID, const std::vector<WindowLayoutEntry> &entries);
    // Drops the arrangements whose ids sort first until at most twelve are
    // left; `keep` always stays.
    void prune(const QString &keep);

    QJsonObject toJson() const;
    static std::optional<DisplayLayoutMemory> fromJson(const QJsonValue &value);
    bool operator==(const DisplayLayoutMemory &) const = default;
};
