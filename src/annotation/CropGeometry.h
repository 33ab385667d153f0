#pragma once
#include <QMap>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <array>
#include <optional>
#include <variant>

// The geometry of the crop tool, in image pixels (origin top-left, y down).

enum class CropAspect { free, square, fourThree, sixteenNine };

inline constexpr std::array<CropAspect, 4> kAllCropAspects = {CropAspect::free, CropAspect::square,
                                                               CropAspect::fourThree, CropAspect::sixteenNine};

QString rawValue(CropAspect aspect);
std::optional<CropAspect> cropAspectFromRaw(const QString &raw);
// Width / height; none for free.
std::optional<double> ratio(CropAspect aspect);
// The largest rectangle of the aspect centred in `rect`.
QRectF fit(CropAspect aspect, const QRectF &rect);

enum class CropHandle { topLeft, top, topRight, right, bottomRight, bottom, bottomLeft, left };

inline constexpr std::array<CropHandle, 8> kAllCropHandles = {
    CropHandle::topLeft,     CropHandle::top,    CropHandle::topRight,   CropHandle::right,
    CropHandle::bottomRight, CropHandle::bottom, CropHandle::bottomLeft, CropHandle::left};

bool isCorner(CropHandle handle);

// The gesture a press on the canvas starts.
struct CropDragMode {
    struct Create {
        QPointF anchor;
        bool operator==(const Create &) const = default;
    };
    struct Resize {
        CropHandle handle = CropHandle::bottomRight;
        QRectF original;
        bool operator==(const Resize &) const = default;
    };
    struct Move {
        QRectF original;
        QPointF grab;
        bool operator==(const Move &) const = default;
    };

    std::variant<Create, Resize, Move> value;

    bool operator==(const CropDragMode &) const = default;

    // The crop rectangle for drag point `p` within `bounds` (the whole image).
    QRectF apply(CropAspect aspect, const QPointF &p, const QRectF &bounds) const;
};

namespace CropHandles {
// Corners always; edge midpoints only for the free aspect.
QMap<CropHandle, QPointF> positions(const QRectF &rect, CropAspect aspect);
// What a press at `point` starts, given the current crop (or none).
CropDragMode hitTest(const std::optional<QRectF> &rect, CropAspect aspect, const QPointF &point, double tolerance);
}  // namespace CropHandles
