/*
 * Maps the bubble's enumerations to and from their stored texts, and works out the bubble's size
 * and its colours. rawValue is the single source of the texts: pipFromRaw searches a list of cases
 * for the one whose rawValue equals the text, so writing and reading cannot drift apart.
 */
#include "shared/WebcamPiPLayout.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// No value when nothing matches. Only the listed cases are tried, so a new case must also be added
// to the array in its pipFromRaw, or its text would be written but never read back.
template <typename E, size_t N>
std::optional<E> findRaw(const std::array<E, N> &all, const QString &raw)
{
    for (E e : all)
        if (rawValue(e) == raw) return e;
    return std::nullopt;
}

}  // namespace

// These texts end up in saved projects; changing one makes older files fall back to a default for
// it.
QString rawValue(WebcamPiPLayout::Corner v)
{
    using C = WebcamPiPLayout::Corner;
    switch (v) {
    case C::bottomTrailing: return QStringLiteral("bottomTrailing");
    case C::bottomLeading: return QStringLiteral("bottomLeading");
    case C::topTrailing: return QStringLiteral("topTrailing");
    case C::topLeading: return QStringLiteral("topLeading");
    case C::center: return QStringLiteral("center");
    case C::custom: return QStringLiteral("custom");
    }
    // Reached only by a number outside the enumeration. Having no default label lets compilers
    // warn when a new case is not handled.
    return {};
}

QString rawValue(WebcamPiPLayout::SizePreset v)
{
    using S = WebcamPiPLayout::SizePreset;
    switch (v) {
    case S::small: return QStringLiteral("small");
    case S::medium: return QStringLiteral("medium");
    case S::large: return QStringLiteral("large");
    }
    return {};
}

QString rawValue(WebcamPiPShape v)
{
    // Two-way choice: a third shape would be written as "roundedRect" until it is added here.
    return v == WebcamPiPShape::circle ? QStringLiteral("circle") : QStringLiteral("roundedRect");
}

QString rawValue(WebcamPiPBackground v)
{
    switch (v) {
    case WebcamPiPBackground::none: return QStringLiteral("none");
    case WebcamPiPBackground::blur: return QStringLiteral("blur");
    case WebcamPiPBackground::solid: return QStringLiteral("solid");
    case WebcamPiPBackground::personOnly: return QStringLiteral("personOnly");
    }
    return {};
}

QString rawValue(WebcamPiPBorderStyle v)
{
    switch (v) {
    case WebcamPiPBorderStyle::solid: return QStringLiteral("solid");
    case WebcamPiPBorderStyle::dashed: return QStringLiteral("dashed");
    case WebcamPiPBorderStyle::dotted: return QStringLiteral("dotted");
    }
    return {};
}

QString rawValue(WebcamPiPPlacement v)
{
    return v == WebcamPiPPlacement::afterRecording ? QStringLiteral("afterRecording") : QStringLiteral("duringRecording");
}

template <> std::optional<WebcamPiPLayout::Corner> pipFromRaw(const QString &raw)
{
    using C = WebcamPiPLayout::Corner;
    return findRaw(std::array{C::bottomTrailing, C::bottomLeading, C::topTrailing, C::topLeading, C::center, C::custom}, raw);
}
template <> std::optional<WebcamPiPLayout::SizePreset> pipFromRaw(const QString &raw)
{
    using S = WebcamPiPLayout::SizePreset;
    return findRaw(std::array{S::small, S::medium, S::large}, raw);
}
template <> std::optional<WebcamPiPShape> pipFromRaw(const QString &raw)
{
    return findRaw(std::array{WebcamPiPShape::roundedRect, WebcamPiPShape::circle}, raw);
}
template <> std::optional<WebcamPiPBackground> pipFromRaw(const QString &raw)
{
    return findRaw(std::array{WebcamPiPBackground::none, WebcamPiPBackground::blur, WebcamPiPBackground::solid,
                              WebcamPiPBackground::personOnly},
                   raw);
}
template <> std::optional<WebcamPiPBorderStyle> pipFromRaw(const QString &raw)
{
    return findRaw(std::array{WebcamPiPBorderStyle::solid, WebcamPiPBorderStyle::dashed, WebcamPiPBorderStyle::dotted}, raw);
}
template <> std::optional<WebcamPiPPlacement> pipFromRaw(const QString &raw)
{
    return findRaw(std::array{WebcamPiPPlacement::duringRecording, WebcamPiPPlacement::afterRecording}, raw);
}

QSizeF WebcamPiPLayout::bubbleSize(SizePreset size, double frameWidth, double frameHeight, double cameraAspect)
{
    // A frame with either side at 1 or less counts as having a shorter side of 1, so the size
    // never becomes zero or negative.
    const double base = (frameWidth > 1 && frameHeight > 1) ? std::min(frameWidth, frameHeight) : 1.0;
    double factor = 0.26;
    if (size == SizePreset::small) factor = 0.18;
    if (size == SizePreset::large) factor = 0.36;
    const double height = base * factor;
    // Narrow cameras are widened to half the height: an aspect of 0.4, or 0 when unknown, counts
    // as 0.5.
    const double aspect = std::max(cameraAspect, 0.5);
    return QSizeF(aspect * height, height);
}

QColor WebcamPiPCompositor::colorFromHex(const QString &text)
{
    QString s = text.trimmed();
    // Removes one "#" only; "##1F2937" leaves seven characters and gets the fallback.
    if (s.startsWith(QLatin1Char('#'))) s.remove(0, 1);
    bool ok = false;
    // The length is tested first, so short forms such as "FFF" leave ok false.
    const uint value = s.size() == 6 ? s.toUInt(&ok, 16) : 0;
    // toUInt accepts a sign or "0x"; six plain hex digits only.
    for (QChar ch : s)
        if (!((ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) || (ch.toLower() >= QLatin1Char('a') && ch.toLower() <= QLatin1Char('f'))))
            ok = false;
    if (!ok) return QColor::fromRgbF(0.12f, 0.14f, 0.18f, 1.0f);
    // Red is the highest byte: "1F2937" gives 31, 41, 55.
    return QColor::fromRgb((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}
