/*
 * Converts the window snap record between its in-memory form and compact JSON, and keeps it in the
 * settings store. Decoding starts from a default-constructed record and overlays the fields it
 * finds, so a partial record still loads, while one malformed field rejects the whole of it.
 * Loading falls back to the defaults on such a rejection, after setting the raw bytes aside under
 * another key. Saving runs the same decoder over its own output first, so encoder and decoder have
 * to change together: a field written in a form the decoder rejects would stop every save that
 * contains it.
 */
#include "windows/WindowSnapPreferences.h"

#include "platform/Log.h"
#include "platform/SettingsStore.h"
#include "windows/JsonFields.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// An absent key succeeds and leaves `out` as it was, which keeps the member's default: without
// "customZones" the built-in zones stay, while an empty array replaces them with none. Items are
// collected in a local list first, so a bad element never leaves `out` half filled.
template <typename T, typename Decode>
bool readList(const QJsonObject &o, const QString &key, std::vector<T> &out, Decode decode)
{
    QJsonArray list;
    switch (jsonfields::array(o, key, list)) {
    case jsonfields::Read::absent: return true;
    case jsonfields::Read::wrongType: return false;
    case jsonfields::Read::ok: break;
    }
    std::vector<T> items;
    for (const auto &v : list) {
        std::optional<T> item = decode(v);
        if (!item) return false;
        items.push_back(std::move(*item));
    }
    out = std::move(items);
    return true;
}

template <typename T>
QJsonArray writeList(const std::vector<T> &items)
{
    QJsonArray list;
    for (const auto &i : items) list.append(i.toJson());
    return list;
}

// A missing key is no error, only a value of the wrong type is.
bool okOrAbsent(jsonfields::Read r) { return r != jsonfields::Read::wrongType; }

}  // namespace

// Built once, on first use, and shared by reference; callers that want to change it need their own
// copy.
const WindowSnapPreferences &WindowSnapPreferences::defaultPreferences()
{
    static const WindowSnapPreferences defaults;
    return defaults;
}

QByteArray WindowSnapPreferences::toJsonData() const
{
    QJsonObject o;
    o.insert(QStringLiteral("gap"), gap);
    o.insert(QStringLiteral("ignoredBundleIDs"), QJsonArray::fromStringList(ignoredBundleIDs));
    o.insert(QStringLiteral("appRules"), writeList(appRules));
    o.insert(QStringLiteral("dragToEdgeEnabled"), dragToEdgeEnabled);
    o.insert(QStringLiteral("cursorGestureEnabled"), cursorGestureEnabled);
    o.insert(QStringLiteral("edgeThickness"), edgeThickness);
    o.insert(QStringLiteral("customZones"), writeList(customZones));
    // Left out when nothing is pinned; the decoder then leaves the member unset.
    if (pinFrame) o.insert(QStringLiteral("pinFrame"), pinFrame->toJson());
    o.insert(QStringLiteral("savedLayout"), writeList(savedLayout));
    o.insert(QStringLiteral("restoreLayoutOnDisplayChange"), restoreLayoutOnDisplayChange);
    o.insert(QStringLiteral("displayLayoutMemory"), displayLayoutMemory.toJson());
    o.insert(QStringLiteral("snapPreviewEnabled"), snapPreviewEnabled);
    o.insert(QStringLiteral("screenAwareEdgesEnabled"), screenAwareEdgesEnabled);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// All or nothing: {"gap": 8} gives a record with gap 8 and edgeThickness still 12, but a "gap" of
// the wrong type gives no record at all. The gap's range is not checked here; the service clamps
// it.
std::optional<WindowSnapPreferences> WindowSnapPreferences::fromJsonData(const QByteArray &data)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();
    WindowSnapPreferences p;
    using namespace jsonfields;
    if (!okOrAbsent(number(o, QStringLiteral("gap"), p.gap))) return std::nullopt;

    QJsonArray ignored;
    switch (array(o, QStringLiteral("ignoredBundleIDs"), ignored)) {
    case Read::wrongType: return std::nullopt;
    case Read::absent: break;
    case Read::ok:
        for (const auto &v : ignored) {
            // One entry that is not a string rejects the record, rather than silently dropping an
            // application from the list.
            if (!v.isString()) return std::nullopt;
            p.ignoredBundleIDs << v.toString();
        }
    }
    if (!readList(o, QStringLiteral("appRules"), p.appRules, WindowAppRule::fromJson)) return std::nullopt;
    if (!okOrAbsent(boolean(o, QStringLiteral("dragToEdgeEnabled"), p.dragToEdgeEnabled))) return std::nullopt;
    if (!okOrAbsent(boolean(o, QStringLiteral("cursorGestureEnabled"), p.cursorGestureEnabled))) return std::nullopt;
    if (!okOrAbsent(number(o, QStringLiteral("edgeThickness"), p.edgeThickness))) return std::nullopt;
    if (!readList(o, QStringLiteral("customZones"), p.customZones, SnapZone::fromJson)) return std::nullopt;
    if (o.contains(QStringLiteral("pinFrame"))) {
        const QJsonValue v = o.value(QStringLiteral("pinFrame"));
        // An explicit null reads as "no pinned frame".
        if (!v.isNull()) {
            p.pinFrame = CodableRect::fromJson(v);
            // Without this check a malformed frame would pass for "no pinned frame", and the next
            // save would drop it.
            if (!p.pinFrame) return std::nullopt;
        }
    }
    if (!readList(o, QStringLiteral("savedLayout"), p.savedLayout, WindowLayoutEntry::fromJson)) return std::nullopt;
    if (!okOrAbsent(boolean(o, QStringLiteral("restoreLayoutOnDisplayChange"), p.restoreLayoutOnDisplayChange)))
        return std::nullopt;
    if (o.contains(QStringLiteral("displayLayoutMemory"))) {
        auto memory = DisplayLayoutMemory::fromJson(o.value(QStringLiteral("displayLayoutMemory")));
        if (!memory) return std::nullopt;
        p.displayLayoutMemory = std::move(*memory);
    }
    if (!okOrAbsent(boolean(o, QStringLiteral("snapPreviewEnabled"), p.snapPreviewEnabled))) return std::nullopt;
    if (!okOrAbsent(boolean(o, QStringLiteral("screenAwareEdgesEnabled"), p.screenAwareEdgesEnabled)))
        return std::nullopt;
    return p;
}

WindowSnapPreferences WindowSnapPreferences::load(SettingsStore &store)
{
    const auto data = store.data(kKey);
    if (!data) return defaultPreferences();
    if (auto decoded = fromJsonData(*data)) return *decoded;
    // Keep what we could not read: the next save would otherwise replace the
    // user's saved layouts and rules with the defaults.
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    // The stamp has a resolution of one second. If the key is taken by different bytes, the loop
    // tries "-2", "-3" and so on; a key that already holds these same bytes is reused.
    QString backupKey = kKey + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; store.contains(backupKey) && store.data(backupKey) != data; ++n)
        backupKey = kKey + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(n);
    // Written before the record itself is removed, so the bytes are under at least one key
    // throughout.
    store.setData(backupKey, *data);
    // Moved, not copied: the next launch finds no record instead of setting
    // the same one aside again.
    store.remove(kKey);
    qCWarning(lcWindows, "unreadable window snap preferences kept under %s; using defaults",
              qPrintable(backupKey));
    return defaultPreferences();
}

void WindowSnapPreferences::save(SettingsStore &store) const
{
    // JSON has no NaN or infinity: a record that would not read back as
    // written is not stored at all.
    const QByteArray data = toJsonData();
    if (!fromJsonData(data)) return;
    store.setData(kKey, data);
}

// An unset identifier matches no rule. The comparison is exact, including case, and the earliest
// of several rules for one application wins.
std::optional<WindowAppRule> WindowSnapPreferences::appRule(const std::optional<QString> &bundleID) const
{
    if (!bundleID) return std::nullopt;
    for (const auto &r : appRules)
        if (r.bundleID == *bundleID) return r;
    return std::nullopt;
}
