#pragma once
#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <optional>

struct RecordingConfig;

// The camera bubble's vocabulary. Every enumeration's raw value is its case
// name; reading an unknown text gives no value and the reader substitutes
// its own fallback.
namespace WebcamPiPLayout {
enum class Corner { bottomTrailing, bottomLeading, topTrailing, topLeading, center, custom };
enum class SizePreset { small, medium, large };

// Bubble width and height for a frame size and a camera aspect (w / h).
QSizeF bubbleSize(SizePreset size, double frameWidth, double frameHeight, double cameraAspect);
}  // namespace WebcamPiPLayout

enum class WebcamPiPShape { roundedRect, circle };
enum class WebcamPiPBackground { none, blur, solid, personOnly };
enum class WebcamPiPBorderStyle { solid, dashed, dotted };
enum class WebcamPiPPlacement { duringRecording, afterRecording };

QString rawValue(WebcamPiPLayout::Corner v);
QString rawValue(WebcamPiPLayout::SizePreset v);
QString rawValue(WebcamPiPShape v);
QString rawValue(WebcamPiPBackground v);
QString rawValue(WebcamPiPBorderStyle v);
QString rawValue(WebcamPiPPlacement v);

// Parsing raw texts: exact, case-sensitive.
template <typename E>
std::optional<E> pipFromRaw(const QString &raw);
template <> std::optional<WebcamPiPLayout::Corner> pipFromRaw(const QString &raw);
template <> std::optional<WebcamPiPLayout::SizePreset> pipFromRaw(const QString &raw);
template <> std::optional<WebcamPiPShape> pipFromRaw(const QString &raw);
template <> std::optional<WebcamPiPBackground> pipFromRaw(const QString &raw);
template <> std::optional<WebcamPiPBorderStyle> pipFromRaw(const QString &raw);
template <> std::optional<WebcamPiPPlacement> pipFromRaw(const QString &raw);

namespace WebcamPiPCompositor {

// The complete look of the camera bubble.
struct Style {
    WebcamPiPLayout::Corner corner = WebcamPiPLayout::Corner::bottomTrailing;
    WebcamPiPLayout::SizePreset size = WebcamPiPLayout::SizePreset::medium;
    double margin = 16;
    WebcamPiPShape shape = WebcamPiPShape::roundedRect;
    WebcamPiPBackground background = WebcamPiPBackground::none;
    QString backgroundColorHex = QStringLiteral("1F2937");
    double blurRadius = 12;
    double opacity = 1;
    double borderWidth = 2;
    QString borderColorHex = QStringLiteral("FFFFFF");
    WebcamPiPBorderStyle borderStyle = WebcamPiPBorderStyle::solid;
    bool mirror = true;
    std::optional<QPointF> customCenterNormalized;
    bool hidden = false;

    bool operator==(const Style &) const = default;

    // The style for live recording, made from the recording settings'
    // camera fields (defined with the recording settings).
    static Style fromRecordingConfig(const RecordingConfig &config);
};

// An opaque sRGB colour from six hexadecimal digits (an optional leading
// "#"); anything else gives a dark slate grey.
QColor colorFromHex(const QString &text);

}  // namespace WebcamPiPCompositor
