/*
 * Runs text recognition on pictures made by the test and compares the text that comes back. One
 * test goes through the future, the others call the variant that answers directly, with or without
 * a rectangle. Finding nothing is a success that holds a default Result, which is distinct from a
 * failed run.
 */
#include "EditorTestSupport.h"
#include "imageeditor/ImageOCRService.h"

#include <gtest/gtest.h>

TEST(ImageOCRService, ReadsThreeLinesInOrderWithTheBestConfidence)
{
    const QImage image = textImage({QStringLiteral("Quarterly report"), QStringLiteral("Revenue grew strongly"),
                                    QStringLiteral("Thanks for reading")});
    auto future = ImageOCRService::recognizeText(image);
    future.waitForFinished();
    // The finished future still holds a value that may be a failure, so it is checked before it is
    // dereferenced.
    const auto result = future.result();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->text, QStringLiteral("Quarterly report\nRevenue grew strongly\nThanks for reading"));
    EXPECT_GT(result->confidence, 0.5f);
    EXPECT_LE(result->confidence, 1.0f);
}

TEST(ImageOCRService, ARectangleReadsOnlyWhatIsInsideTheImage)
{
    const QImage image = textImage({QStringLiteral("Upper line"), QStringLiteral("Lower line")}, 600);
    // The lower line's band, reaching past the image's left and bottom edges.
    const auto lower = ImageOCRService::recognizeTextNow(image, QRectF(-50, 95, 900, 200));
    // The band starts at y = 95, so the upper line turning up in the text would mean that the
    // rectangle was ignored.
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->text, QStringLiteral("Lower line"));
}

TEST(ImageOCRService, TooSmallOrOutsideRectanglesAndBlankImagesGiveNothing)
{
    const QImage image = textImage({QStringLiteral("Some words")});
    QImage blank(300, 200, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::white);
    const struct {
        const char *what;
        QImage image;
        // Without a rectangle the whole picture is read.
        std::optional<QRectF> rect;
    } cases[] = {
        {"a 1 x 50 rectangle", image, QRectF(10, 10, 1, 50)},
        {"a rectangle wholly outside", image, QRectF(5000, 5000, 100, 100)},
        {"a blank image", blank, std::nullopt},
        {"no image", QImage(), std::nullopt},
    };
    for (const auto &c : cases) {
        const auto result = ImageOCRService::recognizeTextNow(c.image, c.rect);
        ASSERT_TRUE(result) << c.what;
        EXPECT_EQ(*result, ImageOCRService::Result{}) << c.what;
    }
}

TEST(ImageOCRService, ASmallCropIsEnlargedEnoughToRead)
{
    const QImage image = textImage({QStringLiteral("Invoice 2048")}, 400, 14);
    // The crop is a mere 200 x 40 pixels, yet the text has to match to the last digit.
    const auto result = ImageOCRService::recognizeTextNow(image, QRectF(20, 10, 200, 40));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->text, QStringLiteral("Invoice 2048"));
}
