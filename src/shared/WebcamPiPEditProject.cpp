/*
 * Reads, writes and edits the bubble's project, and works out the style that applies at a given
 * time. Stored bytes pass through fromJsonBytes, which rejects wrong types, and then normalize,
 * which sorts the keyframes and makes sure there is one. The keyframe helpers work on a copy of
 * the list they are given, so a caller must store what they return. For drawing, baseStyle turns
 * the project's texts into a style and styleAt lays the keyframe in effect over it. Names stay
 * text until then, so an unknown one survives loading and saving.
 */
#include "shared/WebcamPiPEditProject.h"

#include "shared/CompanionFiles.h"
#include "shared/FileOps.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <cmath>

namespace {

// The limit load passes when reading the sidecar: 16,777,216 bytes.
constexpr qint64 kLargestSidecar = 16 * 1024 * 1024;

// A comparison with NaN is false, which picks the 0 branch; std::max(v, 0.0) would let NaN
// through. A width of -3 also gives 0.
double nonNegative(double v) { return v >= 0 ? v : 0; }  // NaN becomes 0

// The sort must be stable: keyframes with equal times keep their list order, and keyframeAt lets
// the last of them win.
void sortByTime(std::vector<WebcamPiPKeyframe> &list)
{
    std::stable_sort(list.begin(), list.end(),
                     [](const WebcamPiPKeyframe &a, const WebcamPiPKeyframe &b) { return a.time < b.time; });
}

// Exact, case-sensitive match; any other text, "Large" included, gives medium.
WebcamPiPLayout::SizePreset sizeFromText(const QString &text)
{
    if (text == QLatin1String("small")) return WebcamPiPLayout::SizePreset::small;
    if (text == QLatin1String("large")) return WebcamPiPLayout::SizePreset::large;
    return WebcamPiPLayout::SizePreset::medium;
}

// Used for the project's own border style, where unknown text means solid. A keyframe's unknown
// border style keeps the base's instead, see styleAt.
WebcamPiPBorderStyle borderStyleFromText(const QString &text)
{
    if (text == QLatin1String("dashed")) return WebcamPiPBorderStyle::dashed;
    if (text == QLatin1String("dotted")) return WebcamPiPBorderStyle::dotted;
    return WebcamPiPBorderStyle::solid;
}

}  // namespace

QString WebcamPiPEditProject::sidecarURL(const QString &videoPath) { return companionfiles::pipEditSidecarURL(videoPath); }

std::optional<WebcamPiPEditProject> WebcamPiPEditProject::load(const QString &videoPath)
{
    const auto bytes = fileops::readRegularFile(sidecarURL(videoPath), {.maxBytes = kLargestSidecar});
    if (!bytes) return std::nullopt;
    auto project = fromJsonBytes(*bytes);
    // A project marked as not editable is reported just like a missing or damaged one.
    if (!project || !project->editable) return std::nullopt;
    // Files may hold keyframes in any order or none; callers of load get a sorted list with at
    // least one.
    project->normalize();
    return project;
}

bool WebcamPiPEditProject::canEdit(const QString &videoPath)
{
    // Reads and decodes the whole sidecar, so a damaged one gives false even when the camera movie
    // is there.
    return load(videoPath).has_value() && QFileInfo(companionfiles::webcamSidecarURL(videoPath)).isFile();
}

std::expected<void, FileError> WebcamPiPEditProject::save(const QString &videoPath) const
{
    // Normalises a copy, as save is const. The object in memory keeps its own order, and if it has
    // no keyframes, the one written to the file is not added to it.
    WebcamPiPEditProject copy = *this;
    copy.normalize();
    const QString path = sidecarURL(videoPath);
    // A failed write returns its error before the marker is touched; the marker's own outcome is
    // not reported.
    if (auto written = fileops::writeAtomically(path, copy.toJsonBytes()); !written) return written;
    fileops::setCompanionMarker(path);
    return {};
}

void WebcamPiPEditProject::normalize()
{
    if (keyframes.empty()) {
        // The default keyframe sits at time 0 with the same corner, size and margin as baseStyle
        // and no overrides, so it leaves the project's look as it is.
        WebcamPiPKeyframe first;
        // A default QUuid is null; removeKeyframe finds keyframes by id, so this one needs a real
        // one.
        first.id = QUuid::createUuid();
        keyframes.push_back(first);
    }
    sortByTime(keyframes);
}

// The last keyframe at or before t, with 0.0001 of slack for rounding. With keyframes at 0, 5 and
// 10, t = 7 gives the one at 5, and so does t = 4.99995.
std::optional<WebcamPiPKeyframe> WebcamPiPEditProject::keyframeAt(const std::vector<WebcamPiPKeyframe> &list, double t)
{
    std::vector<WebcamPiPKeyframe> sorted = list;
    sortByTime(sorted);
    if (sorted.empty()) return std::nullopt;
    // Starting from the first keyframe lets it also cover times before its own.
    WebcamPiPKeyframe result = sorted.front();
    for (const WebcamPiPKeyframe &k : sorted)
        if (k.time <= t + 0.0001) result = k;
    return result;
}

// Replaces the first keyframe, in time order, within tolerance of the new one's time, or adds the
// new one. With tolerance 0.25, a keyframe for 2.1 takes over the one at 2.0, which stays at 2.0.
std::vector<WebcamPiPKeyframe> WebcamPiPEditProject::upsertKeyframe(const WebcamPiPKeyframe &keyframe,
                                                                    const std::vector<WebcamPiPKeyframe> &list,
                                                                    double tolerance)
{
    std::vector<WebcamPiPKeyframe> sorted = list;
    sortByTime(sorted);
    for (WebcamPiPKeyframe &k : sorted) {
        if (std::abs(k.time - keyframe.time) <= tolerance) {
            WebcamPiPKeyframe replaced = keyframe;
            // The old id and time stay, so ids held elsewhere still match and the list needs no
            // new sort.
            replaced.id = k.id;
            replaced.time = k.time;
            k = replaced;
            return sorted;
        }
    }
    sorted.push_back(keyframe);
    sortByTime(sorted);
    return sorted;
}

std::vector<WebcamPiPKeyframe> WebcamPiPEditProject::removeKeyframe(const QUuid &id,
                                                                    const std::vector<WebcamPiPKeyframe> &list)
{
    std::vector<WebcamPiPKeyframe> left;
    for (const WebcamPiPKeyframe &k : list)
        if (k.id != id) left.push_back(k);
    // The last keyframe cannot be removed: a list that would end up empty comes back unchanged.
    if (left.empty()) return list;
    sortByTime(left);
    return left;
}

WebcamPiPCompositor::Style WebcamPiPEditProject::baseStyle() const
{
    WebcamPiPCompositor::Style s;
    // The project has no position fields of its own; corner, size, margin and custom centre come
    // from the keyframes, and these are only starting values.
    s.corner = WebcamPiPLayout::Corner::bottomTrailing;
    s.size = WebcamPiPLayout::SizePreset::medium;
    s.margin = 16;
    // Any text other than "circle" gives the rounded rectangle.
    s.shape = shape == QLatin1String("circle") ? WebcamPiPShape::circle : WebcamPiPShape::roundedRect;
    s.background = pipFromRaw<WebcamPiPBackground>(background).value_or(WebcamPiPBackground::none);
    s.backgroundColorHex = backgroundColorHex;
    s.blurRadius = blurRadius;
    s.opacity = opacity;
    s.borderWidth = nonNegative(borderWidth);
    s.borderColorHex = borderColorHex;
    s.borderStyle = borderStyleFromText(borderStyle);
    s.mirror = mirror;
    s.customCenterNormalized.reset();
    s.hidden = false;
    return s;
}

WebcamPiPCompositor::Style WebcamPiPEditProject::styleAt(const std::vector<WebcamPiPKeyframe> &list,
                                                         const WebcamPiPCompositor::Style &base, double t)
{
    const auto k = keyframeAt(list, t);
    if (!k) return base;
    WebcamPiPCompositor::Style s = base;
    // Corner, size and margin are always taken from the keyframe, so unknown text falls back to a
    // fixed default and not to the base.
    s.corner = pipFromRaw<WebcamPiPLayout::Corner>(k->corner).value_or(WebcamPiPLayout::Corner::bottomTrailing);
    s.size = sizeFromText(k->size);
    s.margin = nonNegative(k->margin);
    // A custom centre needs both coordinates; with only one, it is cleared.
    if (k->normalizedX && k->normalizedY)
        s.customCenterNormalized = QPointF(*k->normalizedX, *k->normalizedY);
    else
        s.customCenterNormalized.reset();
    // From here on an absent override keeps the base value, and so does an unknown name: shape
    // "star" over a circle base stays a circle.
    if (k->shape) s.shape = pipFromRaw<WebcamPiPShape>(*k->shape).value_or(s.shape);
    if (k->background) s.background = pipFromRaw<WebcamPiPBackground>(*k->background).value_or(s.background);
    if (k->borderStyle) s.borderStyle = pipFromRaw<WebcamPiPBorderStyle>(*k->borderStyle).value_or(s.borderStyle);
    if (k->backgroundColorHex) s.backgroundColorHex = *k->backgroundColorHex;
    if (k->borderColorHex) s.borderColorHex = *k->borderColorHex;
    if (k->blurRadius) s.blurRadius = *k->blurRadius;
    if (k->opacity) s.opacity = *k->opacity;
    // The keyframe's number comes unchecked from the file, so it is clamped like the base's: -2
    // becomes 0.
    if (k->borderWidth) s.borderWidth = nonNegative(*k->borderWidth);
    if (k->mirror) s.mirror = *k->mirror;
    if (k->hidden) s.hidden = *k->hidden;
    return s;
}

QByteArray WebcamPiPEditProject::toJsonBytes() const
{
    QJsonArray list;
    for (const WebcamPiPKeyframe &k : keyframes) list.append(k.toJson());
    const QJsonObject o{{QStringLiteral("editable"), editable},
                        {QStringLiteral("shape"), shape},
                        {QStringLiteral("background"), background},
                        {QStringLiteral("backgroundColorHex"), backgroundColorHex},
                        {QStringLiteral("blurRadius"), blurRadius},
                        {QStringLiteral("opacity"), opacity},
                        {QStringLiteral("borderWidth"), borderWidth},
                        {QStringLiteral("borderColorHex"), borderColorHex},
                        {QStringLiteral("borderStyle"), borderStyle},
                        {QStringLiteral("mirror"), mirror},
                        {QStringLiteral("keyframes"), list}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// All or nothing: one missing required key or wrong type rejects the whole project. Names and
// number ranges are not checked here, and unknown keys are ignored.
std::optional<WebcamPiPEditProject> WebcamPiPEditProject::fromJsonBytes(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();
    const auto v = [&](const char *key) { return o.value(QLatin1String(key)); };
    if (!v("editable").isBool() || !v("shape").isString() || !v("background").isString() ||
        !v("backgroundColorHex").isString() || !v("blurRadius").isDouble() || !v("opacity").isDouble() ||
        !v("borderWidth").isDouble() || !v("mirror").isBool() || !v("keyframes").isArray())
        return std::nullopt;
    WebcamPiPEditProject p;
    p.editable = v("editable").toBool();
    p.shape = v("shape").toString();
    p.background = v("background").toString();
    p.backgroundColorHex = v("backgroundColorHex").toString();
    p.blurRadius = v("blurRadius").toDouble();
    p.opacity = v("opacity").toDouble();
    p.borderWidth = v("borderWidth").toDouble();
    p.mirror = v("mirror").toBool();
    for (const char *key : {"borderColorHex", "borderStyle"}) {
        const QJsonValue value = v(key);
        // Optional: missing or null keeps the default look.
        if (value.isUndefined() || value.isNull()) continue;
        // Optional does not mean loose: a number here still rejects the project.
        if (!value.isString()) return std::nullopt;
        (QLatin1String(key) == QLatin1String("borderStyle") ? p.borderStyle : p.borderColorHex) = value.toString();
    }
    p.keyframes.clear();
    for (const QJsonValue &k : v("keyframes").toArray()) {
        if (!k.isObject()) return std::nullopt;
        auto keyframe = WebcamPiPKeyframe::fromJson(k.toObject());
        // One bad keyframe rejects the project, so no keyframe is dropped silently.
        if (!keyframe) return std::nullopt;
        p.keyframes.push_back(std::move(*keyframe));
    }
    return p;
}
