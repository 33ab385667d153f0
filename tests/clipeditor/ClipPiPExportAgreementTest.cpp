// The bubble outline the clip editor draws over its preview, the still it
// shows while paused and the bubble the export composites into the movie
// lie in the same place, for a corner placement and a dragged one.
#include "clipeditor/ClipPiPOverlay.h"
#include "common/MovieFrames.h"
#include "media/ClipExporter.h"
#include "shared/WebcamPiPEditProject.h"
#include "media/WebcamPiPPreviewStill.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Makes a one-second movie from an ffmpeg test source, replacing a file already there. Returns
// false when ffmpeg can't start, reports an error or needs more than a minute.
bool makeMovie(const QString &path, const QString &source)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i", source, "-t", "1", "-pix_fmt",
                                            "yuv420p", path});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
}

// Where the green camera picture lies on the black screen.
QRect greenBox(const QImage &image)
{
    // Starts empty and grows by each matching pixel, so a picture without the bubble gives an
    // empty box.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Encoding shifts colours a little, so ranges are used instead of the exact green of
            // 192. An edge pixel blended half with black has about 96 and is left out, one reason
            // the comparisons allow two pixels.
            if (c.green() > 100 && c.red() < 80 && c.blue() < 80) box |= QRect(x, y, 1, 1);
        }
    return box;
}

// QRect::right() is the last pixel inside while QRectF::right() is the edge after it: ten pixels
// from 0 give 9 and 10. The added 1 evens that out, and likewise for bottom().
void expectNear(const QRectF &a, const QRect &b, double pixels)
{
    EXPECT_NEAR(a.left(), b.left(), pixels);
    EXPECT_NEAR(a.top(), b.top(), pixels);
    EXPECT_NEAR(a.right(), b.right() + 1, pixels);
    EXPECT_NEAR(a.bottom(), b.bottom() + 1, pixels);
}

TEST(BubblePlacement, PreviewOutlineStillAndExportAgreeAt1080p)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("clip.mp4"));
    const QString camera = dir.filePath(QStringLiteral("clip-webcam.mp4"));
    ASSERT_TRUE(makeMovie(source, QStringLiteral("color=black:size=1920x1080:rate=30")));
    ASSERT_TRUE(makeMovie(camera, QStringLiteral("color=0x00C000:size=1280x720:rate=30")));

    struct Case {
        const char *name;
        QString corner;
        double margin;
        std::optional<QPointF> dragged;
    } cases[] = {
        {"corner with a wide margin", QStringLiteral("topLeading"), 60, std::nullopt},
        {"dragged", QStringLiteral("custom"), 16, QPointF(0.3, 0.7)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WebcamPiPEditProject pip;
        // A border would not be green, and the measured box would come out smaller than the
        // bubble.
        pip.borderWidth = 0;
        WebcamPiPKeyframe k;
        k.id = QUuid::createUuid();
        k.corner = c.corner;
        k.margin = c.margin;
        if (c.dragged) {
            k.normalizedX = c.dragged->x();
            k.normalizedY = c.dragged->y();
        }
        pip.keyframes = {k};
        // The export draws only an editable project saved beside the movie.
        ASSERT_TRUE(pip.save(source).has_value());
        const auto style = pip.styleAt(0.5);

        // The outline in a half-size preview, brought back to video pixels.
        const QSizeF video(1920, 1080);
        const QRectF shown = ClipPiPOverlay::videoRect(video, QRectF(0, 0, 1000, 600));
        const QRectF outline = ClipPiPOverlay::outlineRect(style, video, shown, 1280.0 / 720.0);
        // The video is 1000 × 562.5 inside this area, so the factor back to video pixels is 1.92.
        const double k2 = 1920 / shown.width();
        const QRectF outlineInVideo((outline.x() - shown.x()) * k2, (outline.y() - shown.y()) * k2, outline.width() * k2,
                                    outline.height() * k2);

        ClipExportRequest request;
        request.source = source;
        request.destination = dir.filePath(QStringLiteral("out.mp4"));
        request.project = ClipProject::make(source, 30, 1);
        request.pipEdit = pip;
        ASSERT_TRUE(ClipExporter::exportVideo(request).has_value());
        // The middle of the one-second movie, the same time used for the style above and the still
        // below.
        const QImage exportedFrame = moviefixtures::frameAt(request.destination, 0.5);
        // Keeps the exported frame for a look by eye when the variable is set; the checks don't
        // depend on it.
        if (qEnvironmentVariableIsSet("VM_KEEP")) exportedFrame.save(QStringLiteral("/tmp/bubble_export.png"));
        const QRect exported = greenBox(exportedFrame);
        ASSERT_FALSE(exported.isEmpty());
        expectNear(outlineInVideo, exported, 2);

        const QImage still = WebcamPiPCompositor::renderPiPPreviewImage(source, camera, style, 0.5, 1920);
        // Boxes can be compared only at the same scale, so the still must have the full video size
        // first.
        ASSERT_EQ(still.size(), QSize(1920, 1080));
        expectNear(outlineInVideo, greenBox(still), 2);
    }
}

}  // namespace
