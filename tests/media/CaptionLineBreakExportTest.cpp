// A caption's own line breaks in an exported movie: the burned-in banner
// shows the lines the preview shows, read back from the decoded file.
#include "MediaFixtures.h"
#include "media/ClipExporter.h"
#include "shared/SubtitleBurnInCompositor.h"
#include "modules/media/clips/VideoFrameDecoder.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The bands of rows, bottom half of the picture, that hold white text: runs
// of rows with a bright pixel, apart by at least two rows without one.
int textBands(const QImage &frame)
{
    int bands = 0, quiet = 2;
    for (int y = frame.height() / 2; y < frame.height(); ++y) {
        bool bright = false;
        for (int x = 0; x < frame.width() && !bright; ++x) bright = qGray(frame.pixel(x, y)) > 200;
        if (bright && quiet >= 2) ++bands;
        quiet = bright ? 0 : quiet + 1;
    }
    return bands;
}

}  // namespace

TEST(CaptionLineBreakExport, TheExportDrawsTheCaptionsOwnLines)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("grey.mp4"));
    // A mid grey picture: nothing in it passes for white text.
    ASSERT_TRUE(fixtures::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                  QStringLiteral("color=c=0x606060:s=640x360:r=30:d=2"), QStringLiteral("-c:v"),
                                  QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), source}));
    struct Case {
        const char *name;
        QString text;
        int lines;
    };
    const Case cases[] = {
        {"one line", QStringLiteral("Line one line two"), 1},
        {"a line feed", QStringLiteral("Line one\nline two"), 2},
        {"a carriage return and line feed, then a line feed", QStringLiteral("Line one\r\nline two\nthree"), 3},
        {"an empty line between", QStringLiteral("Line one\n\nline two"), 2},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SubtitleBurnInCompositor::layout(c.text, 42, 640, 360).lines.size(), c.lines);
        ClipExportRequest r;
        r.source = source;
        r.destination = dir.filePath(QStringLiteral("captioned-%1.mp4").arg(n++));
        r.project = ClipProject::make(source, 30, 2);
        r.subtitles.cues = {{QUuid::createUuid(), 0, 2, c.text}};
        r.burnInSubtitles = true;
        ASSERT_TRUE(ClipExporter::exportVideo(r));
        auto reader = VideoFrameDecoder::open(r.destination);
        ASSERT_TRUE(reader);
        const QImage frame = (*reader)->image((*reader)->frameAt(1.0));
        ASSERT_EQ(frame.size(), QSize(640, 360));
        EXPECT_EQ(textBands(frame), c.lines);
        // The lines are not run together: no line is as wide as the text in one.
        const auto oneLine = SubtitleBurnInCompositor::layout(QString(c.text).replace(QRegularExpression("\\s+"), " "), 42,
                                                              640, 360);
        if (c.lines > 1) {
            EXPECT_LT(SubtitleBurnInCompositor::layout(c.text, 42, 640, 360).banner.width(), oneLine.banner.width());
        }
    }
}
