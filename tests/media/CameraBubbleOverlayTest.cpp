// The clip editor's preview bubble: pictures of a recording get the camera
// movie's picture in the project's style at their time, forwards and after
// a step back.
#include "media/CameraBubbleOverlay.h"
#include "shared/WebcamPiPCompositor.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

// The movie changes colour at one second, so the colour at the bubble's centre tells which moment
// of it was drawn.
TEST(CameraBubbleOverlay, DrawsTheCameraMovieInTheStyleAtEachTime)
{
    QTemporaryDir dir;
    const QString camera = dir.filePath(QStringLiteral("clip-webcam.mp4"));
    // Red for the first second, blue after it.
    ASSERT_EQ(QProcess::execute("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                           "color=red:s=640x360:r=30:d=1", "-f", "lavfi", "-i",
                                           "color=blue:s=640x360:r=30:d=2", "-filter_complex", "[0][1]concat=n=2:v=1",
                                           "-c:v", "libx264", "-pix_fmt", "yuv420p", camera}),
              0);
    WebcamPiPEditProject project;
    project.borderWidth = 0;
    WebcamPiPKeyframe shown, hidden;
    shown.id = QUuid::createUuid();
    hidden.id = QUuid::createUuid();
    // The movie runs for three seconds, so at 2.5 it still has a picture, and the missing bubble
    // comes from this keyframe.
    hidden.time = 2.0;
    hidden.hidden = true;
    project.keyframes = {shown, hidden};
    CameraBubbleOverlay overlay(camera, project);

    WebcamPiPCompositor::Style style = project.styleAt(0);
    const QRectF b = WebcamPiPCompositor::bubbleRect(style, 1920, 1080, 16.0 / 9.0);
    // The bubble's rectangle has y growing upwards, so it is flipped to a row: a centre at y = 200
    // would be row 880.
    const QPoint centre(int(b.center().x()), int(1080 - b.center().y()));
    struct Step {
        double t;
        std::optional<QColor> expected;  // none: no bubble
    };
    // The order matters: one overlay serves all steps, and the last asks for a time earlier than
    // those already drawn.
    const Step steps[] = {
        {0.5, QColor(Qt::red)}, {1.5, QColor(Qt::blue)}, {2.5, std::nullopt},
        {0.3, QColor(Qt::red)},  // a step back
    };
    for (const Step &s : steps) {
        // A fresh black picture for each step, so that no bubble from an earlier one can remain.
        QImage picture(1920, 1080, QImage::Format_RGB32);
        picture.fill(Qt::black);
        overlay.draw(picture, s.t);
        const QColor c = picture.pixelColor(centre);
        if (!s.expected) {
            EXPECT_EQ(c, QColor(Qt::black)) << s.t;
            continue;
        }
        // The lossy video encoding shifts colours a little: pure red passes with red at 243 or
        // more and blue at 12 or less.
        EXPECT_NEAR(c.red(), s.expected->red(), 12) << s.t;
        EXPECT_NEAR(c.blue(), s.expected->blue(), 12) << s.t;
        EXPECT_EQ(picture.pixelColor(100, 100), QColor(Qt::black)) << "only the bubble is drawn";
    }
}

TEST(CameraBubbleOverlay, AMissingCameraMovieLeavesThePictureAlone)
{
    CameraBubbleOverlay overlay(QStringLiteral("/nonexistent/clip-webcam.mp4"), WebcamPiPEditProject{});
    QImage picture(640, 360, QImage::Format_RGB32);
    picture.fill(Qt::black);
    // The copy shares its pixels until one of the two is written to, and then keeps the old ones,
    // so it still shows the picture as it was before drawing.
    const QImage before = picture;
    overlay.draw(picture, 0.5);
    // A second time on the same overlay must leave the picture alone too, after the first found no
    // movie.
    overlay.draw(picture, 1.0);
    EXPECT_EQ(picture, before);
}

}  // namespace
