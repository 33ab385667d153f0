#pragma once
// The text the user sees on part of the screen: how the real-process tests
// read what the program says, through the OCR module of the build (the test
// program has its libraries; the module keeps Tesseract's thread team to the
// idle cores, which matters on a busy machine).
#include "modules/ocr/api/OcrModuleApi.h"
#include "platform/x11/X11ScreenGrabber.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

namespace realprocess
{
// The text with every run of white space made one space: lines wrap where
// the window's width puts them.
inline QString oneLine(const QString &text)
{
    return text.simplified();
}

// The area's lines (root pixels), one to a line, enlarged first as small
// interface text needs; what went wrong, in brackets, when it can't be read.
inline QString textOnScreen(const QRect &area)
{
    const auto image = X11ScreenGrabber().grabRoot(area);
    if (!image) return QStringLiteral("(the screen could not be grabbed)");
    modules::ModuleFailure why;
    const OcrModuleApi *ocr = ocrModule.api(&why);
    if (!ocr) return QStringLiteral("(%1)").arg(why.sentenceFor(QStringLiteral("Text recognition")));
    const QImage large = image->scaled(image->size() * 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const auto lines = ocr->recognize(large, {QStringLiteral("eng")});
    if (!lines) return QStringLiteral("(the text could not be recognised)");
    QStringList texts;
    for (const RecognizedLine &line : *lines) texts << line.text;
    return texts.join(QLatin1Char('\n'));
}

} // namespace realprocess
