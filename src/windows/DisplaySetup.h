#pragma once
#include <QJsonObject>
#include <QRectF>
#include <QString>
#include <vector>

// An arrangement of displays, named by a stable text id. Frames are in global
// points, rounded to whole numbers and sorted, so the order in which the
// system lists its screens does not matter.
struct DisplaySetup {
    struct Display {
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
        bool operator==(const Display &) const = default;
        auto operator<=>(const Display &) const = default;
    };
    std::vector<Display> displays;

    // The displays attached now (the usable-area provider's frames).
    static DisplaySetup current();
    static DisplaySetup fromFrames(const std::vector<QRectF> &frames);

    // "x,y,width,height" per display joined by "|"; empty without displays.
    QString id() const;
    // "No displays", "1 display", "2 displays"…
    QString summary() const;

    QJsonObject toJson() const;
    bool operator==(const DisplaySetup &) const = default;
};
