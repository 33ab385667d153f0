/*
 * Converts the look settings to and from a compact JSON record and keeps that record in the
 * settings store. Range limits are applied in load() and save(), not in fromJson(), so a caller
 * that decodes directly must call clamped() itself.
 */
#include "app/look/ThemeSettings.h"

#include "platform/SettingsStore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

ThemeSettings ThemeSettings::clamped() const
{
    // Each value is limited on its own: a text scale of 2.0 with a density of 0.5 becomes 1.3 and
    // 0.8.
    return {std::clamp(textScale, kMinTextScale, kMaxTextScale), std::clamp(density, kMinDensity, kMaxDensity)};
}

QByteArray ThemeSettings::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("textScale"), textScale);
    o.insert(QStringLiteral("density"), density);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<ThemeSettings> ThemeSettings::fromJson(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();
    ThemeSettings s;
    // Each key is paired with a pointer into s, so a number lands directly in its field. A wrong
    // type under either key drops the whole result, including a field already filled.
    for (auto [key, field] : {std::pair{QStringLiteral("textScale"), &s.textScale},
                              std::pair{QStringLiteral("density"), &s.density}}) {
        if (!o.contains(key)) continue;
        const QJsonValue v = o.value(key);
        if (!v.isDouble()) return std::nullopt;
        *field = v.toDouble();
    }
    return s;
}

ThemeSettings ThemeSettings::load(const SettingsStore &defaults)
{
    const auto data = defaults.data(storageKey);
    if (!data) return {};
    const auto decoded = fromJson(*data);
    return decoded ? decoded->clamped() : ThemeSettings{};
}

// Only writes the record; announcing the change through ThemeNotifier is left to the caller.
void ThemeSettings::save(const ThemeSettings &settings, SettingsStore &defaults)
{
    defaults.setData(storageKey, settings.clamped().toJson());
}
