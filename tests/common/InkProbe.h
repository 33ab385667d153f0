#pragma once
// What a patch of pixels shows: the ground's lightness (the most common one,
// in steps of 0.05) and the darkest pixel's, for telling dark text on a light
// ground from light text on a dark one.
#include <QColor>
#include <QImage>

#include <algorithm>
#include <map>

struct Ink {
    double ground = 0, darkest = 1;
};

inline Ink inkOf(const QImage &image)
{
    Ink ink;
    std::map<int, int> buckets;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const double l = QColor(image.pixel(x, y)).lightnessF();
            ++buckets[int(l * 20)];
            ink.darkest = std::min(ink.darkest, l);
        }
    int most = 0;
    for (auto [bucket, count] : buckets) {
        if (count <= most) continue;
        most = count;
        ink.ground = bucket / 20.0;
    }
    return ink;
}
