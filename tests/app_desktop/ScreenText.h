#pragma once
// The text the user sees on part of the screen: how the real-process tests
// read what the program says, through the OCR module of the build (the test
// program has its libraries; the module keeps Tesseract's thread team to the
// idle cores, which matters on a busy machine).
#include "modules/ocr/api/OcrModuleApi.h"
#include "platform/x11/X11ScreenGrabber.h"

#include <QHash>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <tuple>
#include <utility>

namespace realprocess
{
// The text with every run of white space made one space: lines wrap where
// the window's width puts them.
inline QString oneLine(const QString &text)
{
    return text.simplified();
}

// The picture's lines, one to a line, enlarged first as small interface
// text needs; what went wrong, in brackets, when it can't be read.
inline QString textIn(const QImage &picture)
{
    modules::ModuleFailure why;
    const OcrModuleApi *ocr = ocrModule.api(&why);
    if (!ocr) return QStringLiteral("(%1)").arg(why.sentenceFor(QStringLiteral("Text recognition")));
    const QImage large = picture.scaled(picture.size() * 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const auto lines = ocr->recognize(large, {QStringLiteral("eng")});
    if (!lines) return QStringLiteral("(the text could not be recognised)");
    QStringList texts;
    for (const RecognizedLine &line : *lines) texts << line.text;
    return texts.join(QLatin1Char('\n'));
}

// The lines in the area (root pixels).
inline QString textOnScreen(const QRect &area)
{
    const auto image = X11ScreenGrabber().grabRoot(area);
    if (!image) return QStringLiteral("(the screen could not be grabbed)");
    return textIn(*image);
}

// The area's text row by row, each row read on its own: Tesseract takes the
// columns of a menu or a table (a name, and its shortcut far to the right)
// for separate blocks, which a row read alone puts back on one line. Rows
// are the runs of pixel lines with something on them other than the
// background (the area's commonest colour), a few pixels in from the sides,
// where a border is; all of them are read from one picture of the area.
inline QString textByRows(const QRect &area)
{
    const auto grabbed = X11ScreenGrabber().grabRoot(area);
    if (!grabbed) return QStringLiteral("(the screen could not be grabbed)");
    const QImage image = grabbed->convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) ++counts[line[x]];
    }
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) std::tie(background, most) = std::pair(it.key(), it.value());
    const int side = std::min(4, image.width() / 4);
    const auto marked = [&](int y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = side; x < image.width() - side; ++x)
            if (std::abs(qRed(line[x]) - qRed(background)) + std::abs(qGreen(line[x]) - qGreen(background)) +
                    std::abs(qBlue(line[x]) - qBlue(background)) >
                48)
                return true;
        return false;
    };
    QStringList rows;
    for (int y = 0; y < image.height();) {
        if (!marked(y)) {
            ++y;
            continue;
        }
        int end = y;
        while (end < image.height() && marked(end)) ++end;
        // Two pixel lines of room above and below the row's marks.
        const int top = std::max(0, y - 2), bottom = std::min(image.height(), end + 2);
        const QString row = oneLine(textIn(image.copy(0, top, image.width(), bottom - top)));
        if (!row.isEmpty()) rows << row;
        y = end;
    }
    return rows.join(QLatin1Char('\n'));
}

} // namespace realprocess
