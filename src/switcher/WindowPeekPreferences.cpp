/*
 * Keeps the switcher's settings as one compact JSON object in the settings store. Loading parses
 * the stored bytes over a copy of the defaults, repairs the shortcut slots and applies pending
 * migrations, whose flags live in the same store under their own keys. One unreadable key rejects
 * the whole record, and the load then answers with plain defaults. Saving works on a copy that
 * goes through the same slot repair.
 */
#include "switcher/WindowPeekPreferences.h"

#include "platform/SettingsStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <limits>

std::vector<WindowPeekShortcut> WindowPeekPreferences::defaultShortcuts()
{
    std::vector<WindowPeekShortcut> slotList;
    for (int i = 0; i < kSlotCount; ++i) slotList.push_back(WindowPeekShortcut::emptySlot(i));
    slotList[0].enabled = true;
    slotList[0].keyEquivalent = QStringLiteral("tab");
    slotList[0].modifiers = HotkeyModifiers::option();
    return slotList;
}

const WindowPeekPreferences &WindowPeekPreferences::defaults()
{
    // Built once, on the first call, from the member initialisers, which call defaultShortcuts()
    // for the slots. The reference is to shared constant data; fromJson copies it before changing
    // anything.
    static const WindowPeekPreferences d;
    return d;
}

void WindowPeekPreferences::normalizeShortcuts()
{
    // An empty list takes the full default set, while a short one keeps what it has: 3 stored
    // slots gain empty slots 3 to 8 below.
    if (shortcuts.empty()) {
        shortcuts = defaultShortcuts();
        return;
    }
    while (shortcuts.size() < static_cast<size_t>(kSlotCount))
        shortcuts.push_back(WindowPeekShortcut::emptySlot(static_cast<int>(shortcuts.size())));
    // By now the list holds at least nine slots, so this can only shorten it: of 12, the last 3
    // are dropped.
    shortcuts.resize(kSlotCount);
    WindowPeekShortcut &first = shortcuts.front();
    first.enabled = true;
    // The modifiers are replaced only together with a missing key; a slot 0 with its own key keeps
    // its modifiers, even empty ones.
    if (first.keyEquivalent.isEmpty()) {
        first.keyEquivalent = QStringLiteral("tab");
        first.modifiers = HotkeyModifiers::option();
    }
}

QByteArray WindowPeekPreferences::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("enabled"), enabled);
    // Enums are stored by raw value, which the reader's enumeration() turns back; a raw value
    // unknown there makes the record unreadable.
    o.insert(QStringLiteral("style"), rawValue(style));
    o.insert(QStringLiteral("activation"), rawValue(activation));
    o.insert(QStringLiteral("autoSize"), autoSize);
    o.insert(QStringLiteral("groupByApp"), groupByApp);
    o.insert(QStringLiteral("searchEnabled"), searchEnabled);
    o.insert(QStringLiteral("compactThreshold"), compactThreshold);
    o.insert(QStringLiteral("forceCompactList"), forceCompactList);
    o.insert(QStringLiteral("listDirection"), rawValue(listDirection));
    o.insert(QStringLiteral("dockPeekEnabled"), dockPeekEnabled);
    o.insert(QStringLiteral("middleClickCloses"), middleClickCloses);
    o.insert(QStringLiteral("swipeAway"), rawValue(swipeAway));
    o.insert(QStringLiteral("swipeToward"), rawValue(swipeToward));
    o.insert(QStringLiteral("showWindowControls"), showWindowControls);
    o.insert(QStringLiteral("liveThumbnails"), liveThumbnails);
    o.insert(QStringLiteral("excludeOwnApp"), excludeOwnApp);
    o.insert(QStringLiteral("ignoredBundleIDs"), QJsonArray::fromStringList(ignoredBundleIDs));
    QJsonArray slotList;
    for (const auto &s : shortcuts) slotList.append(s.toJson());
    o.insert(QStringLiteral("shortcuts"), slotList);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

namespace {

// Reads one key: a missing or null key keeps the default; a present key of
// the wrong shape makes the whole record unreadable.
class Reader {
public:
    explicit Reader(const QJsonObject &o) : m_o(o) {}
    // Starts true and is only ever cleared. A failed key doesn't stop the reading, so fromJson can
    // read all keys in a row and check once at the end.
    bool ok = true;

    void boolean(const char *key, bool &out)
    {
        const QJsonValue v = m_o.value(QLatin1String(key));
        if (absent(v)) return;
        if (!v.isBool()) ok = false;
        else out = v.toBool();
    }
    void integer(const char *key, int &out)
    {
        const QJsonValue v = m_o.value(QLatin1String(key));
        if (absent(v)) return;
        const double d = v.toDouble();
        // JSON numbers arrive as doubles. A fraction is refused because truncation changes it: 2.5
        // becomes 2 and no longer compares equal, while 36.0 passes as 36.
        if (!v.isDouble() || d != static_cast<double>(static_cast<long long>(d)) ||
            d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
            ok = false;
        else out = static_cast<int>(d);
    }
    template <typename Enum>
    void enumeration(const char *key, Enum &out)
    {
        const QJsonValue v = m_o.value(QLatin1String(key));
        if (absent(v)) return;
        const auto e = v.isString() ? windowPeekFromRawValue<Enum>(v.toString()) : std::nullopt;
        if (!e) ok = false;
        else out = *e;
    }
    void strings(const char *key, QStringList &out)
    {
        const QJsonValue v = m_o.value(QLatin1String(key));
        if (absent(v)) return;
        if (!v.isArray()) { ok = false; return; }
        // Collected aside and assigned after the last item passed, so a bad item leaves the output
        // as it was.
        QStringList list;
        for (const QJsonValue &item : v.toArray()) {
            if (!item.isString()) { ok = false; return; }
            list << item.toString();
        }
        out = list;
    }
    void shortcutList(const char *key, std::vector<WindowPeekShortcut> &out)
    {
        const QJsonValue v = m_o.value(QLatin1String(key));
        if (absent(v)) return;
        if (!v.isArray()) { ok = false; return; }
        std::vector<WindowPeekShortcut> list;
        for (const QJsonValue &item : v.toArray()) {
            // One malformed slot rejects the list and with it the record. An empty array passes
            // and leaves no slots, which normalizeShortcuts later replaces with the default set.
            const auto s = item.isObject() ? WindowPeekShortcut::fromJson(item.toObject()) : std::nullopt;
            if (!s) { ok = false; return; }
            list.push_back(*s);
        }
        out = list;
    }

private:
    static bool absent(const QJsonValue &v) { return v.isUndefined() || v.isNull(); }
    // Held by reference, so the object must outlive the reader; in fromJson both are locals and
    // the object is declared first.
    const QJsonObject &m_o;
};

}  // namespace

std::optional<WindowPeekPreferences> WindowPeekPreferences::fromJson(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();
    WindowPeekPreferences p = defaults();
    Reader r(o);
    r.boolean("enabled", p.enabled);
    r.enumeration("style", p.style);
    r.enumeration("activation", p.activation);
    r.boolean("autoSize", p.autoSize);
    r.boolean("groupByApp", p.groupByApp);
    r.boolean("searchEnabled", p.searchEnabled);
    r.integer("compactThreshold", p.compactThreshold);
    r.boolean("forceCompactList", p.forceCompactList);
    r.enumeration("listDirection", p.listDirection);
    r.boolean("dockPeekEnabled", p.dockPeekEnabled);
    r.boolean("middleClickCloses", p.middleClickCloses);
    r.enumeration("swipeAway", p.swipeAway);
    r.enumeration("swipeToward", p.swipeToward);
    r.boolean("showWindowControls", p.showWindowControls);
    r.boolean("liveThumbnails", p.liveThumbnails);
    r.boolean("excludeOwnApp", p.excludeOwnApp);
    r.strings("ignoredBundleIDs", p.ignoredBundleIDs);
    r.shortcutList("shortcuts", p.shortcuts);
    if (!r.ok) return std::nullopt;
    p.normalizeShortcuts();
    return p;
}

WindowPeekPreferences WindowPeekPreferences::load(SettingsStore &store)
{
    const std::optional<QByteArray> stored = store.data(kStoreKey);
    if (!stored) {
        // A fresh installation has nothing to migrate: mark both migrations
        // done now, or the first choices the user saves would be reset by
        // them at the next start.
        store.setBool(kLiveOffFlag, true);
        store.setBool(kReleaseToSelectFlag, true);
        return defaults();
    }
    std::optional<WindowPeekPreferences> read = fromJson(*stored);
    if (!read) return defaults();  // left in place until the next save replaces it
    WindowPeekPreferences p = *read;
    // This reset has no flag of its own: a stored true is turned off at each load and is itself a
    // reason to write the record back.
    bool needsSave = p.dockPeekEnabled;
    p.dockPeekEnabled = false;
    // A missing flag reads as false, so the change applies to the first readable record and, once
    // the flag is set, leaves later choices alone.
    if (!store.boolValue(kLiveOffFlag, false)) {
        p.liveThumbnails = false;
        store.setBool(kLiveOffFlag, true);
        needsSave = true;
    }
    if (!store.boolValue(kReleaseToSelectFlag, false)) {
        p.activation = WindowPeekActivation::releaseToSelect;
        store.setBool(kReleaseToSelectFlag, true);
        needsSave = true;
    }
    if (needsSave) save(p, store);
    return p;
}

void WindowPeekPreferences::save(const WindowPeekPreferences &record, SettingsStore &store)
{
    WindowPeekPreferences copy = record;
    copy.normalizeShortcuts();
    copy.dockPeekEnabled = false;
    store.setData(kStoreKey, copy.toJson());
}
