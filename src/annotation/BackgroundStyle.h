/*
 * Models the background as a variant of three alternatives, so that colours exist only where the
 * style uses them. The factories build a value, and toJson and fromJson carry it to and from JSON.
 */
#pragma once
#include "annotation/AnnotationColor.h"

#include <QJsonObject>
#include <variant>

// Whether a flattened image gets a coloured margin, and how it is painted.
struct BackgroundStyle {
    struct Solid {
        AnnotationColor color = AnnotationColor::accentRed;
        bool operator==(const Solid &) const = default;
    };
    struct Gradient {
        AnnotationColor first = AnnotationColor::accentRed;
        AnnotationColor second = AnnotationColor::accentBlue;
        bool operator==(const Gradient &) const = default;
    };
    struct None {
        bool operator==(const None &) const = default;
    };

    // Starts as None, although Solid is the first alternative and would otherwise be the default.
    std::variant<Solid, Gradient, None> value = None{};

    static BackgroundStyle solid(AnnotationColor c) { return {Solid{c}}; }
    static BackgroundStyle gradient(AnnotationColor a, AnnotationColor b) { return {Gradient{a, b}}; }
    static BackgroundStyle none() { return {None{}}; }
    bool isNone() const { return std::holds_alternative<None>(value); }

    // Compares the alternative before its colours, so a solid never equals a gradient of twice
    // that colour.
    bool operator==(const BackgroundStyle &) const = default;

    QJsonObject toJson() const;
    static Decoded<BackgroundStyle> fromJson(const QJsonValue &json, const QStringList &path = {});
};
