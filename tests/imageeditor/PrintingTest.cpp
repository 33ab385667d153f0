/*
 * Checks how a picture is laid out on a page and then printed, with a PDF file standing in for a
 * real device. The first test looks at the geometry alone; the second prints into a temporary
 * folder and searches the raw bytes of the result. Both ways of printing refuse an empty picture.
 */
#include "EditorTestSupport.h"
#include "imageeditor/ImagePrinting.h"

#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <gtest/gtest.h>

TEST(ImagePrinting, ImagesAreShrunkToFitNeverEnlargedAndCentred)
{
    const QRectF page(0, 0, 500, 800);
    const struct {
        QSizeF image;
        QRectF expected;
    } cases[] = {
        {{4000, 300}, QRectF(0, 381.25, 500, 37.5)},   // wide: page width, centred vertically
        {{100, 100}, QRectF(200, 350, 100, 100)},      // small: centred as it is
        {{1000, 3200}, QRectF(125, 0, 250, 800)},      // tall: page height
    };
    // One scale serves both sides and never exceeds 1: 4000 x 300 is scaled by 500/4000 = 0.125,
    // so it becomes 37.5 high and starts at (800 - 37.5) / 2 = 381.25.
    for (const auto &c : cases) EXPECT_EQ(ImagePrinting::fittedRect(c.image, page), c.expected);
    // A picture with no width gives the null rectangle instead of a division by zero.
    EXPECT_EQ(ImagePrinting::fittedRect(QSizeF(0, 10), page), QRectF());
}

TEST(ImagePrinting, PrintingToAPdfGivesOnePageWithTheImage)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("print.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setDocName(QStringLiteral("Shot.png"));
    ASSERT_TRUE(ImagePrinting::printOn(printer, patternImage(4000, 300)));

    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // The [^s] keeps the page tree's /Pages node out of the count.
    const auto pages = QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]")).globalMatch(QString::fromLatin1(bytes));
    int count = 0;
    for (auto it = pages; it.hasNext(); it.next()) ++count;
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(bytes.contains("/Subtype /Image"));

    QPrinter unused(QPrinter::HighResolution);
    unused.setOutputFormat(QPrinter::PdfFormat);
    unused.setOutputFileName(dir.filePath(QStringLiteral("none.pdf")));
    EXPECT_FALSE(ImagePrinting::printOn(unused, QImage()));
    EXPECT_FALSE(ImagePrinting::printImage(QImage(), QStringLiteral("empty")));  // no dialog for an empty image
}
