/*
 * Turns a text style into a font, lays text out with it, and stores the style as JSON.
 * TextStyle::font picks the family, attributes adds colour and underline, and layOut builds the
 * lines from the result. Measuring and drawing both go through layOut, so a change to line
 * breaking or spacing there reaches both.
 */
#include "annotation/TextStyle.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <memory>

namespace {
// 72 dots per inch: QImage reports its resolution rounded to whole dots per
// inch, and 2835 dots per metre round to exactly 72.
constexpr int kDotsPerMeter72 = 2835;

// Each thread builds its own one-pixel image on first use, so layouts on different threads share
// no paint device. The pointer stays valid until that thread ends.
QPaintDevice *measuringDevice()
{
    thread_local QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        AnnotationText::prepareTextDevice(image);
        return image;
    }();
    return &device;
}

void applySize(QFont &font, double pixels)
{
    // Qt refuses sizes of 0 and below; such a style still measures at least
    // its (tiny) font size high.
    font.setPointSizeF(std::max(pixels, 0.5));
}

// The layout is held by pointer because QTextLayout cannot be copied or moved.
struct LaidOut {
    std::unique_ptr<QTextLayout> layout;
    QSizeF size;
};

LaidOut layOut(const QString &text, const TextAttributes &attributes)
{
    QFont font = attributes.font;
    // The underline travels in the font, so it is drawn along with the glyphs. Only the presence
    // of the style counts here, not its number.
    font.setUnderline(attributes.underlineStyle.has_value());
    QString s = text;
    // QTextLayout does not break lines at a newline character, but it does at a line separator.
    // Without this, "a\nb" would be laid out as one line.
    s.replace(QLatin1Char('\n'), QChar::LineSeparator);
    LaidOut out;
    out.layout = std::make_unique<QTextLayout>(s, font, measuringDevice());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    out.layout->setTextOption(option);
    out.layout->beginLayout();
    double y = 0;
    double width = 0;
    for (QTextLine line = out.layout->createLine(); line.isValid(); line = out.layout->createLine()) {
        // No wrapping: each line runs to its line break, however long.
        line.setLineWidth(1e9);
        line.setPosition(QPointF(0, y));
        y += line.height();
        // The line was given a huge width, so only the natural width tells how far its text
        // reaches. The box takes the widest line and the sum of the heights.
        width = std::max(width, line.naturalTextWidth());
    }
    out.layout->endLayout();
    out.size = QSizeF(width, y);
    return out;
}
}  // namespace

namespace AnnotationText {

QSizeF size(const QString &text, const TextAttributes &attributes) { return layOut(text, attributes).size; }

void draw(QPainter &painter, const QPointF &topLeft, const QString &text, const TextAttributes &attributes)
{
    const LaidOut laid = layOut(text, attributes);
    painter.save();
    // The layout carries no colour of its own, so the glyphs take the painter's pen. The save and
    // restore around it leave the caller's pen as it was.
    painter.setPen(attributes.foreground);
    laid.layout->draw(&painter, topLeft);
    painter.restore();
}

void prepareTextDevice(QImage &image)
{
    image.setDotsPerMeterX(kDotsPerMeter72);
    image.setDotsPerMeterY(kDotsPerMeter72);
}

QFont systemFont(double pixelSize, bool bold)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    applySize(font, pixelSize);
    // Set in both cases, so a desktop font that is bold by default still comes out normal when
    // bold is off.
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

}  // namespace AnnotationText

// Tries the special names first, then the family as written, then its hyphenated form, and ends at
// the system font, so an unknown family still gives a usable font.
QFont TextStyle::font() const
{
    const QFont::Weight weight = bold ? QFont::Bold : QFont::Normal;
    auto monospaced = [&] {
        QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        applySize(f, fontSize);
        f.setWeight(weight);
        return f;
    };
    auto named = [&](const QString &family) -> std::optional<QFont> {
        // QFont accepts an unknown family and quietly substitutes another, so installation is
        // checked first to let the caller choose the fallback.
        if (family.isEmpty() || !QFontDatabase::hasFamily(family)) return std::nullopt;
        QFont f(family);
        applySize(f, fontSize);
        return f;
    };

    QFont base;
    if (fontFamily == QLatin1String("System")) {
        base = AnnotationText::systemFont(fontSize, bold);
    } else if (fontFamily == QLatin1String("SF Mono")) {
        base = monospaced();
    } else if (fontFamily == QLatin1String("Menlo")) {
        // Falls back to the fixed-width font, so columns stay aligned when the family is not
        // installed.
        base = named(fontFamily).value_or(monospaced());
    } else if (auto f = named(fontFamily)) {
        base = *f;
    } else if (auto hyphenated = named(QString(fontFamily).replace(QLatin1Char(' '), QLatin1Char('-')))) {
        // A stored "Some Font" is found here when it is installed as "Some-Font".
        base = *hyphenated;
    } else {
        base = AnnotationText::systemFont(fontSize, false);
    }

    // Fonts from `named` have no weight set yet, and the last fallback asks for a normal one, so
    // bold is applied here for them.
    if (bold) base.setWeight(QFont::Bold);
    if (italic) base.setItalic(true);
    return base;
}

TextAttributes TextStyle::attributes(const QColor &foreground) const
{
    TextAttributes a{font(), foreground, std::nullopt};
    if (underline) a.underlineStyle = 1;
    return a;
}

QSizeF TextStyle::measure(const QString &text) const
{
    const QString measured = text.isEmpty() ? QStringLiteral("Text") : text;
    // The colour has no effect on the size; black only fills the field.
    const QSizeF s = AnnotationText::size(measured, attributes(Qt::black));
    return QSizeF(std::max(s.width(), 12.0), std::max(s.height(), fontSize));
}

QJsonObject TextStyle::toJson() const
{
    return QJsonObject{{QStringLiteral("fontFamily"), fontFamily}, {QStringLiteral("fontSize"), fontSize},
                       {QStringLiteral("bold"), bold},             {QStringLiteral("italic"), italic},
                       {QStringLiteral("underline"), underline},   {QStringLiteral("rotationDegrees"), rotationDegrees}};
}

Decoded<TextStyle> TextStyle::fromJson(const QJsonValue &value, const QStringList &path)
{
    // The fields are read in a row and the decoder is asked once at the end, so a partly filled
    // style is never returned. The keys must match those in toJson.
    JsonDecoder d(value, path);
    TextStyle s;
    s.fontFamily = d.string(QStringLiteral("fontFamily"));
    s.fontSize = d.number(QStringLiteral("fontSize"));
    s.bold = d.boolean(QStringLiteral("bold"));
    s.italic = d.boolean(QStringLiteral("italic"));
    s.underline = d.boolean(QStringLiteral("underline"));
    s.rotationDegrees = d.number(QStringLiteral("rotationDegrees"));
    if (!d.ok()) return std::unexpected(d.error());
    return s;
}
