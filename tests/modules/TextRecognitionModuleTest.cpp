// The OCR module's own interface, on the built module and the installed
// English model.
#include "modules/ocr/api/OcrModuleApi.h"

#include <QFont>
#include <QPainter>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Draws one text line per entry, with baselines 80 pixels apart. Two entries give an image 200
// pixels high with baselines at 60 and 140.
QImage page(const QStringList &lines)
{
    QImage image(700, 80 * int(lines.size()) + 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);  // read as white
    QPainter p(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(40);
    p.setFont(font);
    p.setPen(Qt::black);
    for (int i = 0; i < lines.size(); ++i) p.drawText(30, 60 + 80 * i, lines[i]);
    return image;
}

// The built module; fails the test when it can't be opened.
const OcrModuleApi &ocr()
{
    // An ASSERT macro returns without a value and can't be used in a function that returns a
    // reference. The exception ends the calling test instead, with the reason as its message.
    modules::ModuleFailure why;
    const OcrModuleApi *api = ocrModule.api(&why);
    if (!api) throw std::runtime_error(why.sentenceFor("Text recognition").toStdString());
    return *api;
}

}  // namespace

TEST(TextRecognitionModule, ReadsLinesInOrderWithTheLanguagesAsked)
{
    const auto lines = ocr().recognize(page({QStringLiteral("Morning train"), QStringLiteral("Platform seven")}),
                                       {QStringLiteral("eng")});
    // Stops here on failure, because the lines below dereference the result.
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 2u);
    EXPECT_EQ((*lines)[0].text, QStringLiteral("Morning train"));
    EXPECT_EQ((*lines)[1].text, QStringLiteral("Platform seven"));
    for (const RecognizedLine &line : *lines) {
        EXPECT_GT(line.confidence, 0.5f);
        EXPECT_LE(line.confidence, 1.0f);
    }
}

TEST(TextRecognitionModule, ALanguageWithoutAModelIsRefusedAndEnglishStillReadsAfterwards)
{
    // One picture serves the refused requests and the accepted one, so only the language list can
    // explain the different results.
    const QImage words = page({QStringLiteral("Quiet harbour")});
    const struct {
        const char *what;
        QStringList languages;
    } refused[] = {
        {"no such model", {QStringLiteral("qqq")}},
        {"no language", {}},
    };
    for (const auto &c : refused) {
        const auto lines = ocr().recognize(words, c.languages);
        ASSERT_FALSE(lines) << c.what;
        EXPECT_EQ(lines.error(), RecognitionFailure::engineUnavailable) << c.what;
    }
    // Asked after both refusals, through the same API object: a refused language must not leave
    // recognition unusable for the next request.
    const auto english = ocr().recognize(words, {QStringLiteral("eng")});
    ASSERT_TRUE(english);
    ASSERT_EQ(english->size(), 1u);
    EXPECT_EQ(english->front().text, QStringLiteral("Quiet harbour"));
}

TEST(TextRecognitionModule, NothingToReadGivesNoLines)
{
    QImage blank(300, 200, QImage::Format_RGB32);
    blank.fill(Qt::white);
    // A white picture and a null one both count as success with an empty list, which callers can
    // tell apart from an error.
    for (const QImage &picture : {blank, QImage()}) {
        const auto lines = ocr().recognize(picture, {QStringLiteral("eng")});
        ASSERT_TRUE(lines);
        EXPECT_TRUE(lines->empty());
    }
}
