#pragma once
#include "platform/Displays.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

// One connected display as the choosers show it. `frame` is in global points
// (origin bottom-left of the primary display, y up).
struct RecordableDisplay {
    uint32_t id = 0;
    int index = 0;  // 1-based position in the display list
    QString name;
    QRectF frame;
    bool isMain = false;
    bool containsPointer = false;

    bool operator==(const RecordableDisplay &) const = default;

    // `pointer` is in global points. Displays without an id are skipped but
    // still counted.
    static std::vector<RecordableDisplay> fromScreens(const std::vector<DisplayInfo> &screens, uint32_t mainID,
                                                      const QPointF &pointer);
    static QString label(int index, const QString &name, bool isMain, bool containsPointer);
    QString label() const { return label(index, name, isMain, containsPointer); }
    static QString recordingTitle(const std::vector<RecordableDisplay> &displays);
    static QString recordButtonTitle(int count);
    static std::optional<uint32_t> preferredID(const std::vector<uint32_t> &ids, uint32_t fallback,
                                               std::optional<uint32_t> preferred);
    static std::optional<uint32_t> otherDisplayID(uint32_t id, const std::vector<uint32_t> &ids);
    static std::vector<RecordableDisplay> selectedDisplays(const std::set<uint32_t> &chosen,
                                                           const std::vector<RecordableDisplay> &displays);
};

// Whether a global point lies on a frame given in global points. The edges
// match pixel containment: a pixel row belongs to the monitor it is drawn on.
bool frameContainsPoint(const QRectF &frame, const QPointF &point);

// The main display: the primary monitor, else the first.
std::optional<DisplayInfo> mainScreen(const std::vector<DisplayInfo> &screens);
std::optional<DisplayInfo> screenForDisplayID(uint32_t id, const std::vector<DisplayInfo> &screens);
// A screen other than the one with the given id when there is one, else the main screen.
std::optional<DisplayInfo> screenAvoidingDisplay(std::optional<uint32_t> id, const std::vector<DisplayInfo> &screens);
// The displays of the platform, with the pointer's position, ready for a chooser.
std::vector<RecordableDisplay> currentRecordableDisplays(DisplayProvider &provider);
