#include "capture/RecordableDisplay.h"

#include <algorithm>

bool frameContainsPoint(const QRectF &f, const QPointF &p)
{
    // The global space has y up: a pixel row at the monitor's top edge maps to
    // y = maxY, the row just below its bottom edge to y = minY.
    return p.x() >= f.left() && p.x() < f.left() + f.width() && p.y() > f.top() && p.y() <= f.top() + f.height();
}

std::vector<RecordableDisplay> RecordableDisplay::fromScreens(const std::vector<DisplayInfo> &screens, uint32_t mainID,
                                                              const QPointF &pointer)
{
    std::vector<RecordableDisplay> out;
    int position = 0;
    for (const auto &s : screens) {
        ++position;
        if (s.id == 0) continue;
        out.push_back({s.id, position, s.name, s.frame, s.id == mainID, frameContainsPoint(s.frame, pointer)});
    }
    return out;
}

QString RecordableDisplay::label(int index, const QString &name, bool isMain, bool containsPointer)
{
    const int n = std::max(index, 1);
    const QString trimmed = name.trimmed();
    QString text = trimmed.isEmpty() ? QStringLiteral("Display %1").arg(n) : QStringLiteral("%1 — %2").arg(n).arg(trimmed);
    if (isMain) text += QStringLiteral(" (Main)");
    if (containsPointer) text += QStringLiteral(" · pointer");
    return text;
}

QString RecordableDisplay::recordingTitle(const std::vector<RecordableDisplay> &displays)
{
    if (displays.empty()) return QStringLiteral("Recording");
    if (displays.size() == 1) return QStringLiteral("Recording ") + displays.front().label();
    const auto n = displays.size();
    return QStringLiteral("Recording %1 displays → %1 files").arg(n);
}

QString RecordableDisplay::recordButtonTitle(int count)
{
    if (count <= 0) return QStringLiteral("Select a display");
    if (count == 1) return QStringLiteral("Record 1 display");
    return QStringLiteral("Record %1 displays").arg(count);
}

std::optional<uint32_t> RecordableDisplay::preferredID(const std::vector<uint32_t> &ids, uint32_t fallback,
                                                       std::optional<uint32_t> preferred)
{
    auto has = [&](uint32_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
    if (preferred && has(*preferred)) return preferred;
    if (has(fallback)) return fallback;
    if (!ids.empty()) return ids.front();
    return std::nullopt;
}

std::optional<uint32_t> RecordableDisplay::otherDisplayID(uint32_t id, const std::vector<uint32_t> &ids)
{
    for (uint32_t other : ids)
        if (other != id) return other;
    if (!ids.empty()) return ids.front();
    return std::nullopt;
}

std::vector<RecordableDisplay> RecordableDisplay::selectedDisplays(const std::set<uint32_t> &chosen,
                                                                   const std::vector<RecordableDisplay> &displays)
{
    std::vector<RecordableDisplay> out;
    for (const auto &d : displays)
        if (chosen.count(d.id)) out.push_back(d);
    return out;
}

std::optional<DisplayInfo> mainScreen(const std::vector<DisplayInfo> &screens)
{
    for (const auto &s : screens)
        if (s.isPrimary) return s;
    if (!screens.empty()) return screens.front();
    return std::nullopt;
}

std::optional<DisplayInfo> screenForDisplayID(uint32_t id, const std::vector<DisplayInfo> &screens)
{
    for (const auto &s : screens)
        if (s.id == id) return s;
    return std::nullopt;
}

std::optional<DisplayInfo> screenAvoidingDisplay(std::optional<uint32_t> id, const std::vector<DisplayInfo> &screens)
{
    if (!id) return mainScreen(screens);
    std::vector<uint32_t> ids;
    for (const auto &s : screens)
        if (s.id != 0) ids.push_back(s.id);
    if (auto other = RecordableDisplay::otherDisplayID(*id, ids))
        if (auto screen = screenForDisplayID(*other, screens)) return screen;
    return mainScreen(screens);
}

std::vector<RecordableDisplay> currentRecordableDisplays(DisplayProvider &provider)
{
    const auto screens = provider.displays();
    const auto space = CoordinateSpace::fromDisplays(screens);
    QPointF pointer(-1e9, -1e9);
    if (auto px = provider.pointerPixel()) pointer = space.pointToPoints(QPointF(*px));
    const auto main = mainScreen(screens);
    return RecordableDisplay::fromScreens(screens, main ? main->id : 0, pointer);
}
