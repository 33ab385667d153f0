/*
 * Keeps window layouts in a map keyed by setup id, caps how many are held, and turns the whole
 * memory into JSON and back. New data enters through record(), which overwrites the entry, marks
 * its id as the last one and then prunes around it. Loading is all or nothing: one malformed entry
 * makes fromJson() return nothing.
 */
#include "windows/DisplayLayoutMemory.h"

#include "windows/JsonFields.h"

#include <QJsonArray>
#include <algorithm>

void DisplayLayoutMemory::record(const QString &setupID, const std::vector<WindowLayoutEntry> &entries)
{
    layouts[setupID] = entries;
    lastSetupID = setupID;
    prune(setupID);
}

void DisplayLayoutMemory::prune(const QString &keep)
{
    if (layouts.size() <= kMaxArrangements) return;
    // Thirteen layouts give an excess of 1, so one id other than `keep` is erased. Age plays no
    // part in the choice.
    size_t excess = layouts.size() - kMaxArrangements;
    std::vector<QString> ids;
    for (const auto &[id, entries] : layouts)
        if (id != keep) ids.push_back(id);
    // Code-point order, which is what QString's operator< compares.
    std::sort(ids.begin(), ids.end());
    for (size_t i = 0; i < ids.size() && excess > 0; ++i, --excess) layouts.erase(ids[i]);
}

QJsonObject DisplayLayoutMemory::toJson() const
{
    QJsonObject byId;
    for (const auto &[id, entries] : layouts) {
        QJsonArray list;
        for (const auto &e : entries) list.append(e.toJson());
        byId.insert(id, list);
    }
    QJsonObject o{{QStringLiteral("layouts"), byId}};
    // Left out rather than written as null, because fromJson() takes a null here for a wrong type.
    if (lastSetupID) o.insert(QStringLiteral("lastSetupID"), *lastSetupID);
    return o;
}

std::optional<DisplayLayoutMemory> DisplayLayoutMemory::fromJson(const QJsonValue &value)
{
    using jsonfields::Read;
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    DisplayLayoutMemory m;
    QJsonObject byId;
    if (jsonfields::object(o, QStringLiteral("layouts"), byId) != Read::ok) return std::nullopt;
    for (auto it = byId.begin(); it != byId.end(); ++it) {
        if (!it.value().isArray()) return std::nullopt;
        std::vector<WindowLayoutEntry> entries;
        for (const auto &v : it.value().toArray()) {
            auto e = WindowLayoutEntry::fromJson(v);
            if (!e) return std::nullopt;
            entries.push_back(*e);
        }
        m.layouts.emplace(it.key(), std::move(entries));
    }
    QString last;
    switch (jsonfields::string(o, QStringLiteral("lastSetupID"), last)) {
    case Read::ok: m.lastSetupID = last; break;
    // A missing id is legal and leaves lastSetupID empty, while a missing "layouts" rejects the
    // whole value.
    case Read::absent: break;
    case Read::wrongType: return std::nullopt;
    }
    return m;
}
