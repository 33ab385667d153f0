#pragma once
// The text on screen in an area, read by the OCR module of the build (the
// test program has its libraries), enlarged as small interface text needs.
#include "modules/ocr/api/OcrModuleApi.h"
#include "platform/x11/X11ScreenGrabber.h"

#include <QRect>
#include <QStringList>

namespace realprocess {

inline QString textOnScreen(const QRect &area)
{
    const auto image = X11ScreenGrabber().grabRoot(area);
    const OcrModuleApi *ocr = ocrModule.api();
    if (!image || !ocr) return {};
    const QImage large = image->scaled(image->size() * 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const auto lines = ocr->recognize(large, {QStringLiteral("eng")});
    QStringList texts;
    if (lines)
        for (const RecognizedLine &line : *lines) texts << line.text;
    return texts.join(QLatin1Char(' '));
}

}  // namespace realprocess
