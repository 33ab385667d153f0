#pragma once
#include "annotation/AnnotationPrimitives.h"
#include "annotation/AnnotationRegion.h"
#include "annotation/CounterStyle.h"
#include "annotation/StrokeWidth.h"
#include "annotation/TextStyle.h"

#include <QList>
#include <QUuid>
#include <variant>

// One drawn object over the image; a plain value identified by its id.
struct AnnotationElement {
    struct Arrow {
        AnnotationPoint start, end;
        bool operator==(const Arrow &) const = default;
    };
    struct Line {
        AnnotationPoint start, end;
        bool operator==(const Line &) const = default;
    };
    struct Rectangle {
        CGRectCodable rect;
        bool filled = false;
        bool operator==(const Rectangle &) const = default;
    };
    struct Ellipse {
        CGRectCodable rect;
        bool operator==(const Ellipse &) const = default;
    };
    struct Pencil {
        QList<AnnotationPoint> points;
        bool operator==(const Pencil &) const = default;
    };
    // A text box from `origin` to origin + its measured size, turned about
    // the box's centre by style.rotationDegrees.
    struct Text {
        AnnotationPoint origin;
        QString value;
        TextStyle style;
        bool operator==(const Text &) const = default;
    };
    struct Highlighter {
        AnnotationRegion region;
        bool operator==(const Highlighter &) const = default;
    };
    struct Counter {
        AnnotationPoint center;
        qint64 index = 1;
        CounterStyle style = CounterStyle::arabic;
        bool operator==(const Counter &) const = default;
    };
    struct Spotlight {
        AnnotationRegion region;
        bool operator==(const Spotlight &) const = default;
    };
    struct Blur {
        AnnotationRegion region;
        bool secure = false;
        bool operator==(const Blur &) const = default;
    };
    struct Pixelate {
        AnnotationRegion region;
        qint64 blockSize = 12;
        bool operator==(const Pixelate &) const = default;
    };

    // The eleven kinds, in their declared order.
    using Kind = std::variant<Arrow, Line, Rectangle, Ellipse, Pencil, Text, Highlighter, Counter, Spotlight, Blur, Pixelate>;

    QUuid id;
    Kind kind;
    RGBAColor color;
    StrokeWidth strokeWidth = StrokeWidth::medium;

    bool operator==(const AnnotationElement &) const = default;

    // Whether a point (image pixels) hits the element, with a tolerance.
    bool contains(const QPointF &point, double tolerance) const;

    QJsonObject toJson() const;
    static Decoded<AnnotationElement> fromJson(const QJsonValue &value, const QStringList &path = {});

    static QJsonObject kindToJson(const Kind &kind);
    static Decoded<Kind> kindFromJson(const QJsonValue &value, const QStringList &path = {});
};

// The case name of a kind: "arrow", "line", … "pixelate".
QString caseName(const AnnotationElement::Kind &kind);
const QStringList &annotationKindCaseNames();

// Distance from p to the segment from a to b.
double distanceToSegment(const QPointF &p, const QPointF &a, const QPointF &b);
