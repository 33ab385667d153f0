#include "shared/SubtitleBurnInCompositor.h"

#include "shared/SubtitleWrapping.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <algorithm>

namespace SubtitleBurnInCompositor {
namespace {

// 72 dots per inch, in the dots per metre a QImage stores.
constexpr int kReferenceDotsPerMeter = 2835;

const QImage &referenceDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(kReferenceDotsPerMeter);
        image.setDotsPerMeterY(kReferenceDotsPerMeter);
        return image;
    }();
    return device;
}

// The system font, semibold, at a size given in pixels of `device`.
QFont captionFont(double pixels, const QPaintDevice &device)
{
    QFont font;
    font.setWeight(QFont::DemiBold);
    font.setPointSizeF(pixels * 72.0 / std::max(1, device.logicalDpiY()));
    return font;
}

struct LineMetrics {
    double width, ascent, descent, leading;
    double height() const { return ascent + descent + std::max(0.0, leading); }
};

LineMetrics measure(const QFontMetricsF &fm, const QString &line)
{
    return {fm.horizontalAdvance(line), fm.ascent(), fm.descent(), fm.leading()};
}

// The wrapped lines as they are seen: a line break the caption holds (kept
// inside a word by the wrapping) starts a new line, as in the preview, where
// a painter would drop it and run the two lines together.
QStringList drawnLines(const QString &text, int maxCharactersPerLine)
{
    static const QRegularExpression breaks(QStringLiteral("\\r\\n|[\\n\\r\\x{2028}\\x{2029}]"));
    QStringList lines;
    for (const QString &wrapped : wrapSubtitleLines(text, maxCharactersPerLine))
        for (const QString &line : wrapped.split(breaks))
            if (!line.trimmed().isEmpty()) lines.append(line.trimmed());
    return lines;
}

}  // namespace

Layout layout(const QString &text, int maxCharactersPerLine, double width, double height, const QPaintDevice *device)
{
    const QPaintDevice &pd = device ? *device : static_cast<const QPaintDevice &>(referenceDevice());
    const double W = std::max(width, 1.0), H = std::max(height, 1.0);
    Layout l;
    l.fontSize = std::max(0.028 * std::min(W, H), 16.0);
    l.lines = drawnLines(text, maxCharactersPerLine).mid(0, 3);
    if (l.lines.isEmpty()) l.lines = QStringList{QString()};
    const QFontMetricsF fm(captionFont(l.fontSize, pd), const_cast<QPaintDevice *>(&pd));
    double textWidth = 0, textHeight = 0;
    for (const QString &line : l.lines) {
        const LineMetrics m = measure(fm, line);
        textWidth = std::max(textWidth, m.width);
        textHeight += m.height();
        l.lineHeight = m.height();
    }
    l.padX = std::max(0.65 * l.fontSize, 14.0);
    l.padY = std::max(0.22 * l.fontSize, 5.0);
    const double bannerWidth = std::min(std::max(2 * l.padX + textWidth, 40.0), 0.9 * W);
    const double bannerHeight = 2 * l.padY + std::max(textHeight, l.fontSize);
    l.banner = QRectF((W - bannerWidth) * 0.5, 0.045 * H, bannerWidth, bannerHeight);
    return l;
}

QImage cgCompatibleCopy(const QImage &frame)
{
    if (frame.isNull()) return {};
    QImage copy = frame.copy();
    if (copy.isNull() || copy.constBits() == frame.constBits()) return {};
    return copy;
}

namespace {

// The last cue covering t, when it has text.
const SubtitleCue *captionAt(const std::vector<SubtitleCue> &cues, double t)
{
    const SubtitleCue *last = nullptr;
    for (const SubtitleCue &c : cues)
        if (c.start <= t && t < c.end) last = &c;
    return last && !last->text.isEmpty() ? last : nullptr;
}

void draw(QImage &copy, const QString &text)
{
    // Our own copy: measure and draw it on the reference scale, so a font
    // size in pixels is the same number in points.
    copy.setDotsPerMeterX(kReferenceDotsPerMeter);
    copy.setDotsPerMeterY(kReferenceDotsPerMeter);
    const double H = copy.height();
    const Layout l = layout(text, 42, copy.width(), copy.height(), &copy);

    QPainter painter;
    if (!painter.begin(&copy)) return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The layout is y-up from the bottom edge; QPainter's y runs down.
    const QRectF banner(l.banner.x(), H - l.banner.y() - l.banner.height(), l.banner.width(), l.banner.height());
    const double radius = std::min(l.banner.height() / 3.0, 8.0);
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(banner, radius, radius);
    painter.fillPath(path, QColor::fromRgbF(0, 0, 0, 0.72f));

    const QFont font = captionFont(l.fontSize, copy);
    painter.setFont(font);
    painter.setPen(Qt::white);
    const QFontMetricsF fm(font, &copy);
    double pen = l.banner.y() + l.banner.height() - l.padY;  // y-up
    const double centre = l.banner.x() + l.banner.width() / 2;
    for (const QString &line : l.lines) {
        const LineMetrics m = measure(fm, line);
        const double baseline = pen - m.ascent;
        painter.drawText(QPointF(centre - m.width / 2, H - baseline), line);
        pen -= m.height();
    }
    painter.end();
}

}  // namespace

QImage burnIn(const QImage &frame, const std::vector<SubtitleCue> &cues, double t)
{
    const SubtitleCue *caption = captionAt(cues, t);
    if (!caption) return frame;
    QImage copy = cgCompatibleCopy(frame);
    if (copy.isNull()) return frame;
    draw(copy, caption->text);
    return copy;
}

bool drawCaption(QImage &frame, const std::vector<SubtitleCue> &cues, double t)
{
    const SubtitleCue *caption = captionAt(cues, t);
    if (!caption || frame.isNull()) return false;
    draw(frame, caption->text);
    return true;
}

}  // namespace SubtitleBurnInCompositor
