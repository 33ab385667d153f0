// The quick-access panel keeps only a picture the size it can paint, while
// Copy still hands over the whole capture read from its file.
#include "capture/QuickAccessOverlayController.h"
#include "common/GuiStallProbe.h"
#include "common/StateWait.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

// The preview and the copy's result may arrive after show() and copyImage() have returned, so the
// test waits for a condition, not for a fixed time.
bool pumpUntil(const std::function<bool()> &condition, int timeoutMs = statewait::untilItHolds())
{
    return GuiStallProbe::runUntil(condition, timeoutMs);
}

// Left half red, right half blue: which side is which survives any reduction.
StillCaptureResult writeCapture(const QTemporaryDir &dir, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(qRgb(20, 40, 220));
    // The temporary painter is destroyed at the end of this statement, which finishes the painting
    // before the image is saved.
    QPainter(&image).fillRect(QRect(0, 0, size.width() / 2, size.height()), qRgb(230, 20, 20));
    StillCaptureResult r;
    r.id = QUuid::createUuid();
    r.fileName = QStringLiteral("capture-%1x%2.png").arg(size.width()).arg(size.height());
    r.fileURL = dir.filePath(r.fileName);
    r.pixelWidth = size.width();
    r.pixelHeight = size.height();
    // EXPECT, because ASSERT returns without a value and can't be used in a function that returns
    // one.
    EXPECT_TRUE(image.save(r.fileURL, "PNG"));
    return r;
}

// The limits leave room for smoothing within one half but not for a mix of both: pure red has 230
// red and 20 blue, whereas an even blend has about 125 and 120 and is neither colour.
bool isRed(QRgb c) { return qRed(c) > 180 && qBlue(c) < 80; }
bool isBlue(QRgb c) { return qBlue(c) > 180 && qRed(c) < 80; }

struct PreviewCase {
    const char *what;
    QSize capture;
};

TEST(QuickAccessPreview, HoldsNoMoreThanThePanelPaintsAndCopyGivesTheWholeCapture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const PreviewCase cases[] = {
        {"a 4K screen", {3840, 2160}},
        {"a portrait screen", {1080, 1920}},
        {"a long strip", {4000, 300}},
        {"a small area, never enlarged", {200, 120}},
    };
    // One controller serves all cases, so each show() after the first takes over from the previous
    // capture.
    QuickAccessOverlayController controller;
    for (const PreviewCase &c : cases) {
        SCOPED_TRACE(c.what);
        const StillCaptureResult capture = writeCapture(dir, c.capture);
        controller.show(capture, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(controller.view());
        ASSERT_TRUE(pumpUntil([&] { return !controller.view()->previewImage().isNull(); }));
        const QImage preview = controller.view()->previewImage();
        QWidget *panel = controller.panel();
        auto *area = panel->findChild<QWidget *>(QStringLiteral("quickAccessPreview"));
        ASSERT_TRUE(area);
        // Widget sizes are in logical units and image sizes in pixels; this ratio converts between
        // them and is never taken below 1.
        const double dpr = std::max(panel->devicePixelRatioF(), 1.0);

        // Never more than the whole panel could show.
        EXPECT_LE(preview.width(), qCeil(panel->width() * dpr));
        EXPECT_LE(preview.height(), qCeil(panel->height() * dpr));
        // Never less than it is painted (no blur), and never enlarged.
        const QSizeF inner = QSizeF(area->size() - QSize(12, 12)) * dpr;
        // The size at which the capture fits the area with its proportions kept. If the inner area
        // were 240x150, a 3840x2160 capture would be painted at 240x135.
        const QSizeF painted = QSizeF(capture.pixelWidth, capture.pixelHeight).scaled(inner, Qt::KeepAspectRatio);
        // scaled() also enlarges, so the capture's own size caps what is asked for: the 200x120
        // capture never needs more than 200 pixels of width. The extra 1 allows for a fraction
        // lost in rounding.
        EXPECT_GE(preview.width() + 1, std::min<double>(painted.width(), capture.pixelWidth));
        EXPECT_GE(preview.height() + 1, std::min<double>(painted.height(), capture.pixelHeight));
        EXPECT_LE(preview.width(), capture.pixelWidth);
        // The capture itself, reduced.
        EXPECT_TRUE(isRed(preview.pixel(preview.width() / 4, preview.height() / 2)));
        // The samples sit in the middle of each half, as far as possible from the seam, where the
        // reduction blends the colours.
        EXPECT_TRUE(isBlue(preview.pixel(preview.width() * 3 / 4, preview.height() / 2)));

        // Copy reads the file: the clipboard gets every pixel of the capture.
        bool finished = false, copied = false;
        // Connected before the copy starts, so that the signal can't be missed even if it comes
        // during the call. The lambda refers to this round's variables, which is why it is
        // disconnected before the next round.
        auto done = QObject::connect(&controller, &QuickAccessOverlayController::copyFinished, [&](bool ok) {
            finished = true;
            copied = ok;
        });
        controller.copyImage(capture.fileURL);
        ASSERT_TRUE(pumpUntil([&] { return finished; }));
        QObject::disconnect(done);
        ASSERT_TRUE(copied);
        const QMimeData *onBoard = QGuiApplication::clipboard()->mimeData();
        ASSERT_TRUE(onBoard);
        // Decodes the PNG bytes on offer to other programs. Comparing with the capture's size
        // rules out that the reduced preview was copied.
        const QImage pasted = QImage::fromData(onBoard->data(QStringLiteral("image/png")), "PNG");
        EXPECT_EQ(pasted.size(), c.capture);
        EXPECT_TRUE(isRed(pasted.pixel(c.capture.width() / 4, c.capture.height() / 2)));
        EXPECT_TRUE(isBlue(pasted.pixel(c.capture.width() * 3 / 4, c.capture.height() / 2)));
    }
    controller.dismiss();
}

}  // namespace
