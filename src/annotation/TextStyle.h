#pragma once
#include "annotation/JsonDecoder.h"

#include <QColor>
#include <QFont>
#include <QJsonObject>
#include <QSizeF>
#include <QString>
#include <optional>

class QPainter;
class QPaintDevice;
class QImage;

// The attributes text is laid out and drawn with: a font, a foreground colour
// and, only for underlined styles, the single-line underline style (1).
struct TextAttributes {
    QFont font;
    QColor foreground;
    std::optional<int> underlineStyle;

    int count() const { return underlineStyle ? 3 : 2; }
};

// How one text annotation looks. Sizes are image pixels.
struct TextStyle {
    QString fontFamily = QStringLiteral("System");
    double fontSize = 24;
    bool bold = true;
    bool italic = false;
    bool underline = false;
    double rotationDegrees = 0;

    bool operator==(const TextStyle &) const = default;

    QFont font() const;
    TextAttributes attributes(const QColor &foreground) const;
    // The size of the text's unrotated box: an empty text is measured as
    // "Text"; at least 12 wide and at least fontSize high.
    QSizeF measure(const QString &text) const;

    QJsonObject toJson() const;
    static Decoded<TextStyle> fromJson(const QJsonValue &value, const QStringList &path = {});
};

// The one text layout that measuring (hit testing, the canvas) and drawing
// (the renderer, the canvas) share, so a box always fits the glyphs drawn in
// it. Font sizes are set in points and laid out on a 72 dpi device, so one
// point is one image pixel whatever the resolution of the device drawn on.
namespace AnnotationText {
QSizeF size(const QString &text, const TextAttributes &attributes);
// Draws the text with the top-left corner of its box at `topLeft`.
void draw(QPainter &painter, const QPointF &topLeft, const QString &text, const TextAttributes &attributes);
// Marks an image as 72 dots per inch: one point per pixel.
void prepareTextDevice(QImage &image);
// The system font in the given pixel size and weight.
QFont systemFont(double pixelSize, bool bold);
}  // namespace AnnotationText
