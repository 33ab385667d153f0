/*
 * Edits lists of timed captions and converts whole projects to and from JSON bytes. The static
 * methods take a list and return a new one; normalize changes the project's own cues. Sorting and
 * joining happen in sortAndMerge, which normalize and setTextAt use, whereas shifted and remapped
 * keep the order they are given. Reading JSON neither sorts nor clamps, so that takes a call to
 * normalize.
 */
#include "shared/SubtitleProject.h"

#include "shared/JsonText.h"
#include "shared/ClipCutout.h"
#include "shared/ClipProject.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

namespace {

std::vector<SubtitleCue> sortedByStart(std::vector<SubtitleCue> cues)
{
    std::stable_sort(cues.begin(), cues.end(), [](const SubtitleCue &a, const SubtitleCue &b) { return a.start < b.start; });
    return cues;
}

// A cue's times made consistent: start >= 0 (NaN counts as 0), end >= start.
void clampTimes(SubtitleCue &c, double start, double end)
{
    // Comparisons with NaN are false, so NaN takes the fallback in both lines.
    c.start = start >= 0 ? start : 0;
    c.end = end >= c.start ? end : c.start;
}

}  // namespace

void SubtitleProject::normalize()
{
    std::vector<SubtitleCue> kept;
    for (SubtitleCue c : cues) {
        // Clamping has to come before the sort: a NaN start would break the ordering that
        // stable_sort relies on.
        clampTimes(c, c.start, c.end);
        c.text = c.text.trimmed();
        if (!c.text.isEmpty()) kept.push_back(std::move(c));
    }
    cues = sortAndMerge(kept, 0.02);
}

// Joins cues with the same text when they overlap or lie at most gap seconds apart: with a gap of
// 0.02, 1–2 and 2.01–3 become 1–3 under the first cue's id. A cue with other text sorted between
// them prevents the join.
std::vector<SubtitleCue> SubtitleProject::sortAndMerge(const std::vector<SubtitleCue> &input, double gap)
{
    if (input.empty()) return {};
    const std::vector<SubtitleCue> sorted = sortedByStart(input);
    std::vector<SubtitleCue> out;
    SubtitleCue current = sorted.front();
    for (size_t i = 1; i < sorted.size(); ++i) {
        const SubtitleCue &next = sorted[i];
        if (sameCaptionText(next.text, current.text) && next.start <= current.end + gap) {
            // The next cue may lie wholly inside the current one, so its end can be the earlier.
            current.end = std::max(current.end, next.end);
        } else {
            out.push_back(current);
            current = next;
        }
    }
    // The loop stores a cue only when the next one starts a new run, which leaves the last run to
    // add here.
    out.push_back(current);
    return out;
}

// Overlapping cues are all returned, in list order; a cue of zero length never matches.
std::vector<SubtitleCue> SubtitleProject::cuesAt(const std::vector<SubtitleCue> &cues, double t)
{
    std::vector<SubtitleCue> out;
    for (const SubtitleCue &c : cues)
        if (c.start <= t && t < c.end) out.push_back(c);
    return out;
}

std::vector<SubtitleCue> SubtitleProject::setTextAt(const std::vector<SubtitleCue> &cues, const QString &text, double t,
                                                    double defaultLength, double upperLimit)
{
    const QString trimmed = text.trimmed();
    std::vector<SubtitleCue> sorted = sortedByStart(cues);
    if (t < 0) t = 0;
    const auto covering =
        std::find_if(sorted.begin(), sorted.end(), [&](const SubtitleCue &c) { return c.start <= t && t < c.end; });
    // Among overlapping cues the earliest-starting one is changed. Empty text deletes it.
    if (covering != sorted.end()) {
        if (trimmed.isEmpty())
            sorted.erase(covering);
        else
            covering->text = trimmed;
        return sortAndMerge(sorted, 0.02);
    }
    if (trimmed.isEmpty()) return sorted;
    const auto later = std::find_if(sorted.begin(), sorted.end(), [&](const SubtitleCue &c) { return c.start > t; });
    // The new cue stops at the next one's start. With none after it, at least 0.4 s is left even
    // past upperLimit: t = 10 and a limit of 10.1 give a bound of 10.4.
    const double bound = later != sorted.end() ? later->start : std::max(upperLimit, t + 0.4);
    const double end = std::min(bound, t + std::max(0.4, defaultLength));
    // With t = 10 and the next cue at 10.03 there is too little room, and the list comes back
    // without the new text.
    if (!(end > t + 0.05)) return sorted;
    sorted.push_back(SubtitleCue{QUuid::createUuid(), t, end, trimmed});
    return sortAndMerge(sorted, 0.02);
}

std::vector<SubtitleCue> SubtitleProject::shifted(const std::vector<SubtitleCue> &cues, double delta)
{
    std::vector<SubtitleCue> out;
    out.reserve(cues.size());
    for (SubtitleCue c : cues) {
        // Moving 1–4 by -3 gives 0–1; moving 1–2 gives 0–0, which stays in the list, so the count
        // never changes.
        clampTimes(c, c.start + delta, c.end + delta);
        c.text = c.text.trimmed();
        out.push_back(std::move(c));
    }
    return out;
}

std::vector<SubtitleCue> SubtitleProject::remapped(const std::vector<SubtitleCue> &cues, const ClipProject &project)
{
    const std::vector<ClipProject::Segment> segments = project.keptSegments();
    // Without kept segments, just the trimmed start has to be added back.
    if (segments.empty()) return shifted(cues, project.trimIn);
    std::vector<SubtitleCue> out;
    for (SubtitleCue c : cues) {
        const auto start = ClipProject::sourceTime(segments, c.start);
        const auto end = ClipProject::sourceTime(segments, c.end);
        // A cue is left out when either of its ends has no source time.
        if (!start || !end) continue;
        clampTimes(c, *start, *end);
        c.text = c.text.trimmed();
        out.push_back(std::move(c));
    }
    return out;
}

std::optional<QByteArray> SubtitleProject::toJsonBytes() const
{
    QByteArray out = "{\"cues\":[";
    bool first = true;
    for (const SubtitleCue &c : cues) {
        const auto start = jsontext::number(c.start);
        const auto end = jsontext::number(c.end);
        // One time that JSON can't hold fails the whole project, so no caption goes missing
        // unnoticed.
        if (!start || !end) return std::nullopt;
        if (!first) out += ',';
        first = false;
        out += "{\"id\":" + jsontext::quoted(uuidText(c.id)) + ",\"start\":" + *start + ",\"end\":" + *end +
               ",\"text\":" + jsontext::quoted(c.text) + '}';
    }
    out += "]}";
    return out;
}

std::optional<SubtitleProject> SubtitleProject::fromJsonBytes(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonValue list = doc.object().value(QStringLiteral("cues"));
    if (!list.isArray()) return std::nullopt;
    SubtitleProject p;
    for (const QJsonValue &v : list.toArray()) {
        if (!v.isObject()) return std::nullopt;
        auto cue = SubtitleCue::fromJson(v.toObject());
        // A single unreadable cue rejects the whole document.
        if (!cue) return std::nullopt;
        p.cues.push_back(std::move(*cue));
    }
    return p;
}
