#pragma once
#include <QJsonObject>
#include <QRectF>
#include <optional>

// A stored rectangle: a window frame in global points, or a zone in
// fractions of a display. All four keys are required when decoding.
struct CodableRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    CodableRect() = default;
    CodableRect(double x_, double y_, double w, double h) : x(x_), y(y_), width(w), height(h) {}
    explicit CodableRect(const QRectF &r) : x(r.x()), y(r.y()), width(r.width()), height(r.height()) {}
    QRectF rect() const { return QRectF(x, y, width, height); }

    QJsonObject toJson() const;
    static std::optional<CodableRect> fromJson(const QJsonValue &value);
    bool operator==(const CodableRect &) const = default;
};
