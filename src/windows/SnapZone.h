#pragma once
#include "windows/CodableRect.h"
#include "windows/WindowSnapAction.h"

#include <QJsonObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

// A region of a display, in fractions of its frame (x from the left, y from
// the bottom), that gives a dragged window `action` when dropped inside it.
struct SnapZone {
    QString id;
    QString name;
    CodableRect normalized;
    WindowSnapAction action = WindowSnapAction::leftHalf;

    QJsonObject toJson() const;
    static std::optional<SnapZone> fromJson(const QJsonValue &value);
    bool operator==(const SnapZone &) const = default;
};

// Edges and corners with a band of `band` (clamped to 0.02 … 0.2).
std::vector<SnapZone> defaultSnapZones(double band);
// The zones fitted to one display's shape and size.
std::vector<SnapZone> screenAwareSnapZones(const QRectF &displayFrame, double edgeThickness = 12);
// The six side zones of a portrait display.
std::vector<SnapZone> portraitEdgeThirdZones(double band);
// The smallest zone containing `point`, the earliest among equal areas.
std::optional<SnapZone> hitSnapZone(const std::vector<SnapZone> &zones, const QPointF &point, const QRectF &displayFrame);
// True when the window kept its size (±1) and moved at least 4 points.
bool isWindowMoveWithoutResize(const std::optional<QRectF> &start, const std::optional<QRectF> &now);
