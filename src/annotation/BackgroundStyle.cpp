/*
 * Converts a background style to and from a one-key object whose key names the alternative and
 * whose value holds its colours under "_0" and "_1". Reading settles the key through
 * decodeCaseName, then pulls the colours through one JsonDecoder, whose kept error decides the
 * result.
 */
#include "annotation/BackgroundStyle.h"

namespace {
const QString kSolid = QStringLiteral("solid");
const QString kGradient = QStringLiteral("gradient");
const QString kNone = QStringLiteral("none");
const QString k0 = QStringLiteral("_0");
const QString k1 = QStringLiteral("_1");

AnnotationColor colorField(JsonDecoder &d, const QString &key)
{
    const QJsonValue v = d.value(key);
    // After a failed lookup there is nothing to decode; the colour returned is a placeholder that
    // fromJson drops on seeing the error.
    if (!d.ok()) return AnnotationColor::accentRed;
    const Decoded<AnnotationColor> c = annotationColorFromJson(v, d.path() + QStringList{key});
    if (!c) {
        d.fail(c.error());
        return AnnotationColor::accentRed;
    }
    return *c;
}
}  // namespace

QJsonObject BackgroundStyle::toJson() const
{
    if (const auto *s = std::get_if<Solid>(&value)) return QJsonObject{{kSolid, QJsonObject{{k0, ::toJson(s->color)}}}};
    if (const auto *g = std::get_if<Gradient>(&value))
        return QJsonObject{{kGradient, QJsonObject{{k0, ::toJson(g->first)}, {k1, ::toJson(g->second)}}}};
    return QJsonObject{{kNone, QJsonObject{}}};
}

Decoded<BackgroundStyle> BackgroundStyle::fromJson(const QJsonValue &json, const QStringList &path)
{
    const Decoded<QString> name = decodeCaseName(json, {kSolid, kGradient, kNone}, path);
    if (!name) return std::unexpected(name.error());
    if (*name == kNone) return none();
    JsonDecoder d(json.toObject().value(*name), path + QStringList{*name});
    BackgroundStyle style;
    if (*name == kSolid) {
        style = solid(colorField(d, k0));
    } else {
        // Separate statements fix the order, so if both colours are bad, the error reported is
        // that of "_0".
        const AnnotationColor a = colorField(d, k0);
        const AnnotationColor b = colorField(d, k1);
        style = gradient(a, b);
    }
    if (!d.ok()) return std::unexpected(d.error());
    return style;
}
