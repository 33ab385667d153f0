/*
 * Keeps the last captured rectangle in the settings as a small JSON object. Saving checks the size
 * and encodes the area; loading decodes it and gives nothing unless every field is valid, so
 * callers never see a half-filled area.
 */
#include "capture/LastCaptureArea.h"

#include "shared/JsonText.h"
#include "platform/SettingsStore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <limits>

namespace {
constexpr double kMinimumSide = 4.0;
}

std::optional<QByteArray> LastCaptureArea::toJson() const
{
    QByteArray out = "{";
    const std::pair<const char *, double> fields[] = {{"x", x}, {"y", y}, {"width", width}, {"height", height}};
    for (const auto &[key, value] : fields) {
        // A single number that can't be written rejects the whole area, so no partial object gets
        // out.
        const auto text = jsontext::number(value);
        if (!text) return std::nullopt;
        out += jsontext::quoted(QString::fromLatin1(key)) + ':' + *text + ',';
    }
    const auto scaleText = jsontext::number(scale);
    if (!scaleText) return std::nullopt;
    out += "\"displayID\":" + jsontext::integer(displayID) + ",\"scale\":" + *scaleText + '}';
    return out;
}

std::optional<LastCaptureArea> LastCaptureArea::fromJson(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();
    LastCaptureArea area;
    const std::pair<const char *, double *> fields[] = {
        {"x", &area.x}, {"y", &area.y}, {"width", &area.width}, {"height", &area.height}, {"scale", &area.scale}};
    for (const auto &[key, target] : fields) {
        const QJsonValue v = o.value(QLatin1String(key));
        // A missing key yields an undefined value, which fails this test just as a string does.
        if (!v.isDouble()) return std::nullopt;
        *target = v.toDouble();
    }
    // The bounds are those of uint32_t, so the cast below loses nothing.
    const auto id = jsontext::wholeNumber(o.value(QLatin1String("displayID")), 0, std::numeric_limits<uint32_t>::max());
    if (!id) return std::nullopt;
    area.displayID = static_cast<uint32_t>(*id);
    return area;
}

std::optional<LastCaptureArea> LastCaptureArea::load(const SettingsStore &store)
{
    const auto data = store.data(kLastCaptureAreaKey);
    if (!data) return std::nullopt;
    return fromJson(*data);
}

// Sides may be negative: -10 by 5 passes as 10 by 5, while 3.9 by 200 is ignored. The test is a
// negated "large enough", so NaN fails every comparison and is ignored too.
void LastCaptureArea::save(const LastCaptureArea &area, SettingsStore &store)
{
    // The size test works on the standardised rectangle; the stored values
    // stay as given.
    if (!(std::abs(area.width) >= kMinimumSide && std::abs(area.height) >= kMinimumSide)) return;
    // An infinite side passes the size test but can't be encoded, and so is stopped here.
    if (const auto json = area.toJson()) store.setData(kLastCaptureAreaKey, *json);
}
