/*
 * Converts one keyframe to and from JSON. The five basic keys are always written and required on
 * reading, while the overrides go through a pair of helpers that keep "not set" distinct from any
 * value. Both directions spell the key names out separately, so a new field has to be added to
 * toJson and fromJson alike.
 */
#include "shared/WebcamPiPKeyframe.h"

#include "shared/ClipCutout.h"

namespace {

// A missing key or null reads as absent; any other wrong type fails.
template <typename T>
bool readOptional(const QJsonObject &o, const char *key, std::optional<T> &out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return true;
    // The branches must be chosen at compile time, since assigning a bool or a double to an
    // optional QString would not compile. Types other than double and bool are read as text.
    if constexpr (std::is_same_v<T, double>) {
        if (!v.isDouble()) return false;
        out = v.toDouble();
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!v.isBool()) return false;
        out = v.toBool();
    } else {
        if (!v.isString()) return false;
        out = v.toString();
    }
    return true;
}

template <typename T>
void writeOptional(QJsonObject &o, const char *key, const std::optional<T> &value)
{
    // An absent value leaves its key out instead of writing null or a default, so it reads back as
    // absent and the project's look still applies.
    if (value) o.insert(QLatin1String(key), *value);
}

}  // namespace

QJsonObject WebcamPiPKeyframe::toJson() const
{
    QJsonObject o{{QStringLiteral("id"), uuidText(id)},
                  {QStringLiteral("time"), time},
                  {QStringLiteral("corner"), corner},
                  {QStringLiteral("size"), size},
                  {QStringLiteral("margin"), margin}};
    writeOptional(o, "normalizedX", normalizedX);
    writeOptional(o, "normalizedY", normalizedY);
    writeOptional(o, "shape", shape);
    writeOptional(o, "background", background);
    writeOptional(o, "backgroundColorHex", backgroundColorHex);
    writeOptional(o, "blurRadius", blurRadius);
    writeOptional(o, "borderWidth", borderWidth);
    writeOptional(o, "borderColorHex", borderColorHex);
    writeOptional(o, "borderStyle", borderStyle);
    writeOptional(o, "opacity", opacity);
    writeOptional(o, "mirror", mirror);
    writeOptional(o, "hidden", hidden);
    return o;
}

std::optional<WebcamPiPKeyframe> WebcamPiPKeyframe::fromJson(const QJsonObject &o)
{
    const QJsonValue id = o.value(QStringLiteral("id")), time = o.value(QStringLiteral("time")),
                     corner = o.value(QStringLiteral("corner")), size = o.value(QStringLiteral("size")),
                     margin = o.value(QStringLiteral("margin"));
    if (!id.isString() || !time.isDouble() || !corner.isString() || !size.isString() || !margin.isDouble())
        return std::nullopt;
    WebcamPiPKeyframe k;
    k.id = QUuid::fromString(id.toString());
    // QUuid::fromString returns the null id for text it cannot parse, such as "abc". A null id is
    // therefore accepted only when the text really spells it.
    if (k.id.isNull() && id.toString() != QStringLiteral("00000000-0000-0000-0000-000000000000")) return std::nullopt;
    k.time = time.toDouble();
    k.corner = corner.toString();
    k.size = size.toString();
    k.margin = margin.toDouble();
    // Stops at the first override of a wrong type; the half-filled keyframe is then thrown away.
    const bool ok = readOptional(o, "normalizedX", k.normalizedX) && readOptional(o, "normalizedY", k.normalizedY) &&
                    readOptional(o, "shape", k.shape) && readOptional(o, "background", k.background) &&
                    readOptional(o, "backgroundColorHex", k.backgroundColorHex) &&
                    readOptional(o, "blurRadius", k.blurRadius) && readOptional(o, "borderWidth", k.borderWidth) &&
                    readOptional(o, "borderColorHex", k.borderColorHex) &&
                    readOptional(o, "borderStyle", k.borderStyle) && readOptional(o, "opacity", k.opacity) &&
                    readOptional(o, "mirror", k.mirror) && readOptional(o, "hidden", k.hidden);
    if (!ok) return std::nullopt;
    return k;
}
