/*
 * Turns the attached screens into a value that can be compared, named by a text id and written as
 * JSON. current() gathers the frames and hands them to fromFrames(), which rounds and sorts them;
 * id() and toJson() rely on that and keep the stored order.
 */
#include "windows/DisplaySetup.h"

#include "platform/Platform.h"

#include <QJsonArray>
#include <QStringList>
#include <algorithm>
#include <cmath>

DisplaySetup DisplaySetup::current()
{
    auto displays = platform::displays()->displays();
    // Primary first, as the rest of the window manager lists screens.
    std::stable_partition(displays.begin(), displays.end(), [](const DisplayInfo &d) { return d.isPrimary; });
    std::vector<QRectF> frames;
    for (const auto &d : displays) frames.push_back(d.frame);
    return fromFrames(frames);
}

DisplaySetup DisplaySetup::fromFrames(const std::vector<QRectF> &frames)
{
    DisplaySetup setup;
    for (const auto &f : frames)
        setup.displays.push_back(Display{std::round(f.x()), std::round(f.y()), std::round(f.width()), std::round(f.height())});
    // Compares x, then y, width and height, following the order in which Display declares its
    // fields; reordering those fields would change the ids.
    std::sort(setup.displays.begin(), setup.displays.end());
    return setup;
}

QString DisplaySetup::id() const
{
    QStringList parts;
    for (const auto &d : displays) {
        // Two 1920 by 1080 screens side by side give "0,0,1920,1080|1920,0,1920,1080". The integer
        // casts also turn a negative zero, which rounding -0.3 yields, into a plain 0.
        parts << QStringLiteral("%1,%2,%3,%4")
                     .arg(static_cast<long long>(d.x))
                     .arg(static_cast<long long>(d.y))
                     .arg(static_cast<long long>(d.width))
                     .arg(static_cast<long long>(d.height));
    }
    return parts.join(QLatin1Char('|'));
}

QString DisplaySetup::summary() const
{
    if (displays.empty()) return QStringLiteral("No displays");
    if (displays.size() == 1) return QStringLiteral("1 display");
    return QStringLiteral("%1 displays").arg(displays.size());
}

QJsonObject DisplaySetup::toJson() const
{
    QJsonArray list;
    for (const auto &d : displays)
        list.append(QJsonObject{{QStringLiteral("x"), d.x}, {QStringLiteral("y"), d.y},
                                {QStringLiteral("width"), d.width}, {QStringLiteral("height"), d.height}});
    return QJsonObject{{QStringLiteral("displays"), list}};
}
