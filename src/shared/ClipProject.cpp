/*
 * Reduces the trim range and cutouts to an ordered list of kept segments, then uses that list to
 * convert between source and output time, sample frames and judge exportability. make(),
 * addCutout() and a successful removeCutout() finish in normalize(), which restores the order and
 * bounds of the fields. fromJson() hands back the stored values as they are, without that step.
 * The static time functions take the segment list as an argument, so one keptSegments() result can
 * serve many lookups.
 */
#include "shared/ClipProject.h"

#include <QFileInfo>
#include <QJsonArray>
#include <algorithm>
#include <cmath>

ClipProject ClipProject::make(const QString &sourcePath, int frameRate, double duration)
{
    ClipProject p;
    p.sourceFileName = QFileInfo(sourcePath).fileName();
    p.duration = duration >= 0 ? duration : 0;  // NaN fails the test too
    p.trimIn = 0;
    p.trimOut = p.duration;
    p.outputFPS = frameRate < 1 ? 1 : frameRate;
    p.normalize();
    return p;
}

// The order matters: each field is clamped against those settled before it. With duration 10,
// trimIn 12 and trimOut 5, trimIn becomes 10 and trimOut follows it to 10, an empty range.
void ClipProject::normalize()
{
    duration = duration >= 0 ? duration : 0;
    trimIn = std::min(duration, trimIn >= 0 ? trimIn : 0.0);
    // A NaN trimOut falls back to trimIn, because std::max returns its first argument when the
    // comparison is false.
    trimOut = std::max(trimIn, std::min(duration, std::max(trimIn, trimOut)));
    std::vector<double> kept;
    // Points on either trim edge go, as they would split off nothing. NaN fails the test too,
    // which keeps the sort below well defined.
    for (double p : splitPoints)
        if (trimIn < p && p < trimOut) kept.push_back(p);
    std::sort(kept.begin(), kept.end());
    splitPoints = std::move(kept);
    cutouts = normalizedCutouts(cutouts, trimIn, trimOut);
    if (pendingCutStart) pendingCutStart = std::min(trimOut, std::max(trimIn, *pendingCutStart));
}

// Clips to lo..hi, drops slivers, sorts and merges. Over 0..10, the cuts 2-4, 3.5-6 and 6.0005-7
// become a single 2-7 that carries the id of the first.
std::vector<ClipCutout> ClipProject::normalizedCutouts(const std::vector<ClipCutout> &list, double lo, double hi)
{
    std::vector<ClipCutout> kept;
    for (const ClipCutout &c : list) {
        const double s = std::max(c.start, lo);
        const double e = std::min(c.end, hi);
        // Measured after clipping, so a long cutout that reaches only 0.03 s into the range is
        // dropped. The negated form rejects NaN as well.
        if (!(e - s >= 0.05)) continue;
        kept.push_back(ClipCutout{c.id, std::min(s, e), std::max(s, e)});
    }
    // Stable, so among equal starts the earlier list entry comes first and its id survives a
    // merge.
    std::stable_sort(kept.begin(), kept.end(), [](const ClipCutout &a, const ClipCutout &b) { return a.start < b.start; });
    std::vector<ClipCutout> merged;
    for (const ClipCutout &c : kept) {
        if (!merged.empty() && c.start <= merged.back().end + 0.001)
            merged.back().end = std::max(merged.back().end, c.end);
        else
            merged.push_back(c);
    }
    return merged;
}

// The ends may come in either order. The new id can vanish in normalize(): adding 3-5 next to an
// existing 2-4 leaves 2-5 under the old id.
void ClipProject::addCutout(double a, double b)
{
    double lo = std::min(a, b), hi = std::max(a, b);
    lo = std::min(std::max(lo, trimIn), trimOut);
    hi = std::min(std::max(hi, trimIn), trimOut);
    if (!(hi - lo >= 0.05)) return;
    cutouts.push_back(ClipCutout{QUuid::createUuid(), lo, hi});
    normalize();
}

bool ClipProject::removeCutout(const QUuid &id)
{
    const auto it = std::find_if(cutouts.begin(), cutouts.end(), [&](const ClipCutout &c) { return c.id == id; });
    if (it == cutouts.end()) return false;
    cutouts.erase(it);
    normalize();
    return true;
}

// The edges count as inside, with a millisecond of slack; the first match in list order wins.
std::optional<ClipCutout> ClipProject::cutoutAt(double t) const
{
    for (const ClipCutout &c : cutouts)
        if (c.start - 0.001 <= t && t <= c.end + 0.001) return c;
    return std::nullopt;
}

std::vector<ClipProject::Segment> ClipProject::keptSegments() const
{
    std::vector<Segment> out;
    if (!(trimOut - trimIn > 0.001)) return out;
    double cursor = trimIn;
    // Normalised again on a copy, since the fields are public and the cursor walk needs sorted,
    // clipped cuts. Trim 1-10 with cuts 3-4 and 6-10 gives 1-3 and 4-6, with no tail.
    for (const ClipCutout &c : normalizedCutouts(cutouts, trimIn, trimOut)) {
        if (c.start - cursor > 0.001) out.push_back({cursor, c.start});
        cursor = std::max(cursor, c.end);
    }
    if (trimOut - cursor > 0.001) out.push_back({cursor, trimOut});
    return out;
}

double ClipProject::keptDuration(const std::vector<Segment> &segments)
{
    double sum = 0;
    for (const Segment &s : segments) sum += std::max(0.0, s.end - s.start);
    return sum;
}

double ClipProject::keptDuration() const { return keptDuration(keptSegments()); }

std::optional<double> ClipProject::outputTime(const std::vector<Segment> &segments, double t)
{
    double acc = 0;
    for (const Segment &s : segments) {
        if (s.start - 0.0005 > t) return std::nullopt;
        if (t <= s.end + 0.0005) return acc + std::max(0.0, std::min(s.end, t) - s.start);
        acc += s.end - s.start;
    }
    return std::nullopt;
}

// Inverse of outputTime(), except that a join resolves to the end of the earlier segment: with 1-3
// and 4-6, output 2 gives 3, not 4. Times past the end give the last segment's end; only an empty
// list gives none.
std::optional<double> ClipProject::sourceTime(const std::vector<Segment> &segments, double t)
{
    if (segments.empty()) return std::nullopt;
    double rem = t >= 0 ? t : 0;
    for (const Segment &s : segments) {
        const double len = s.end - s.start;
        if (rem <= len + 0.0001) return s.start + std::min(len, rem);
        rem -= len;
    }
    return segments.back().end;
}

std::vector<double> ClipProject::gifSampleTimes(int fps, int maximumCount) const
{
    const std::vector<Segment> segments = keptSegments();
    if (segments.empty()) return {};
    const double total = keptDuration(segments);
    if (!(total > 0)) return {};
    const double n = std::ceil(std::max(1, fps) * total);
    // Capped before the cast, because converting an out-of-range double to an integer is
    // undefined.
    const long long want = n > 1e9 ? 1000000000LL : static_cast<long long>(n);
    const long long count = std::min<long long>(maximumCount, std::max<long long>(1, want));
    if (count <= 0) return {};
    if (count == 1) return {segments.front().start};
    // Dividing by count - 1 puts samples on both ends, hence the separate case for one sample.
    // Five samples over 1-3 and 4-6 step by 1 and land on 1, 2, 3, 5 and 6.
    const double step = total / double(count - 1);
    std::vector<double> out;
    out.reserve(size_t(count));
    for (long long j = 0; j < count; ++j)
        out.push_back(sourceTime(segments, double(j) * step).value_or(segments.front().start));
    return out;
}

std::optional<QString> ClipProject::exportValidationMessage() const
{
    if (duration <= 0) return QStringLiteral("Source has no duration");
    const std::vector<Segment> segments = keptSegments();
    if (segments.empty() || keptDuration(segments) < 0.05) return QStringLiteral("Trimmed range is too short");
    // Matters for fields set or loaded without normalize(), which clamps both ends itself.
    if (trimIn < 0 || trimOut > duration + 0.01) return QStringLiteral("Trim is out of bounds");
    return std::nullopt;
}

QString formatClipTime(double seconds)
{
    const double t = seconds >= 0 ? seconds : 0;
    // Rounds down, with a tiny allowance for binary fractions: 1 - 0.9 is slightly under 0.1 and
    // would otherwise read 0.0. For 75.39 this gives 753, printed as 1:15.3.
    const double tenths = std::floor(t * 10 + 0.000001);
    const long long n = tenths > 9e15 ? 9000000000000000LL : static_cast<long long>(tenths);
    return QString::asprintf("%lld:%02lld.%lld", n / 600, (n / 10) % 60, n % 10);
}

QJsonObject ClipProject::toJson() const
{
    QJsonArray splits, cuts;
    for (double p : splitPoints) splits.append(p);
    for (const ClipCutout &c : cutouts) cuts.append(c.toJson());
    QJsonObject o{{QStringLiteral("sourceFileName"), sourceFileName},
                  {QStringLiteral("duration"), duration},
                  {QStringLiteral("trimIn"), trimIn},
                  {QStringLiteral("trimOut"), trimOut},
                  {QStringLiteral("muted"), muted},
                  {QStringLiteral("outputFPS"), outputFPS},
                  {QStringLiteral("splitPoints"), splits},
                  {QStringLiteral("cutouts"), cuts}};
    if (pendingCutStart) o.insert(QStringLiteral("pendingCutStart"), *pendingCutStart);
    return o;
}

// All or nothing: one missing key, wrong type or bad list element rejects the whole object.
std::optional<ClipProject> ClipProject::fromJson(const QJsonObject &o)
{
    const auto v = [&](const char *key) { return o.value(QLatin1String(key)); };
    if (!v("sourceFileName").isString() || !v("duration").isDouble() || !v("trimIn").isDouble() ||
        !v("trimOut").isDouble() || !v("muted").isBool() || !v("outputFPS").isDouble() ||
        !v("splitPoints").isArray() || !v("cutouts").isArray())
        return std::nullopt;
    const double fps = v("outputFPS").toDouble();
    // Checked before the cast to int: 29.97 is refused, not truncated.
    if (fps != std::floor(fps) || std::abs(fps) > 2147483647.0) return std::nullopt;
    ClipProject p;
    p.sourceFileName = v("sourceFileName").toString();
    p.duration = v("duration").toDouble();
    p.trimIn = v("trimIn").toDouble();
    p.trimOut = v("trimOut").toDouble();
    p.muted = v("muted").toBool();
    p.outputFPS = int(fps);
    for (const QJsonValue &s : v("splitPoints").toArray()) {
        if (!s.isDouble()) return std::nullopt;
        p.splitPoints.push_back(s.toDouble());
    }
    for (const QJsonValue &c : v("cutouts").toArray()) {
        if (!c.isObject()) return std::nullopt;
        auto cut = ClipCutout::fromJson(c.toObject());
        if (!cut) return std::nullopt;
        p.cutouts.push_back(*cut);
    }
    const QJsonValue pending = v("pendingCutStart");
    // toJson() leaves the key out when no cut is pending, so absent and null both mean none.
    if (!pending.isUndefined() && !pending.isNull()) {
        if (!pending.isDouble()) return std::nullopt;
        p.pendingCutStart = pending.toDouble();
    }
    return p;
}
