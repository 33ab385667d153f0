#pragma once
#include <QString>
#include <optional>

// Colours as the six-digit text the editor shows and accepts ("#FF8000").
struct HexRGB {
    double r = 0;
    double g = 0;
    double b = 0;
    bool operator==(const HexRGB &) const = default;
};

// Components on the 0…1 scale, rounded half away from zero and clamped.
QString hexColorString(double r, double g, double b);
// Accepts surrounding white space, either case and one optional leading "#".
std::optional<HexRGB> parseHexColor(const QString &text);
