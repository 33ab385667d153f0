// What an export's picture starts with when the source's frames are sparse,
// and what an export does when the disk fills up under it.
#include "MediaFixtures.h"
#include "common/SmallDisk.h"
#include "media/ClipExporter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

// A source with one frame a second: each kept segment opens, at its output
// start, with the frame the editor shows at the segment's source start (the
// last one before it), and the picture starts at 0 with the sound.
TEST(ExportPictureAndDisk, SparseFramesOpenEachSegmentWithThePictureShownThere)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("sparse.mp4"));
    // Frames 0 to 5 at 0, 1, … 5 s, each showing its number as in countingMovie.
    ASSERT_TRUE(fixtures::ffmpeg(
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("color=c=black:s=480x272:r=1:d=6,format=gray,"
                        "geq=lum='if(lt(Y,64),255*mod(floor(N/pow(2,floor(X/40))),2),128)'"),
         QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("sine=frequency=440:sample_rate=48000:duration=6"), QStringLiteral("-c:v"),
         QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-qp"),
         QStringLiteral("10"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"),
         QStringLiteral("aac"), source}));
    ASSERT_EQ(fixtures::readCounter(source).size(), 6u);

    struct Case {
        const char *name;
        std::optional<std::pair<double, double>> cut;
        bool captions;
        std::vector<std::pair<double, int>> frames;  // output time, frame number
    };
    const Case cases[] = {
        {"trimmed from 1.5 s", std::nullopt, false, {{0, 1}, {0.5, 2}, {1.5, 3}, {2.5, 4}}},
        // The second segment starts at source 3.6 s: frame 3 is on screen there.
        {"trimmed and cut from 2.2 to 3.6 s", std::pair{2.2, 3.6}, false, {{0, 1}, {0.5, 2}, {0.7, 3}, {1.1, 4}}},
        {"trimmed, captions burned in", std::nullopt, true, {{0, 1}, {0.5, 2}, {1.5, 3}, {2.5, 4}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ClipExportRequest r;
        r.source = source;
        r.destination = dir.filePath(QStringLiteral("sparse-edited.mp4"));
        r.project = ClipProject::make(source, 1, 6);
        r.project.trimIn = 1.5;
        r.project.trimOut = 4.5;
        r.project.normalize();
        if (c.cut) r.project.addCutout(c.cut->first, c.cut->second);
        if (c.captions) {
            r.subtitles.cues = {{QUuid::createUuid(), 0, 6, QStringLiteral("x")}};
            r.burnInSubtitles = true;
        }
        ASSERT_TRUE(ClipExporter::exportVideo(r));
        // The picture's first time on the file's time line, where the sound starts too.
        EXPECT_NEAR(fixtures::ffprobe(r.destination, QStringLiteral("stream=start_time"), QStringLiteral("v:0")).toDouble(),
                    0.0, 0.001);
        EXPECT_NEAR(fixtures::ffprobe(r.destination, QStringLiteral("stream=start_time"), QStringLiteral("a:0")).toDouble(),
                    0.0, 0.001);
        const auto frames = fixtures::readCounter(r.destination);
        ASSERT_EQ(frames.size(), c.frames.size());
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_NEAR(frames[i].time, c.frames[i].first, 0.01) << i;
            EXPECT_EQ(frames[i].number, c.frames[i].second) << i;
        }
        QFile::remove(r.destination);
    }
}

// A disk that fills up during an export: the export fails as a full disk,
// which the editor says plainly, and leaves neither a destination nor a
// temporary file.
TEST(ExportPictureAndDisk, AFullDiskFailsTheExportAsSuchAndLeavesNothing)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("talk.mp4"));
    ASSERT_TRUE(fixtures::countingMovie(source, 30));
    const QString folder = dir.filePath(QStringLiteral("small"));
    SmallDisk disk(folder, 128 * 1024);
    ASSERT_TRUE(disk.mounted()) << disk.skipReason().toStdString();
    struct Case {
        const char *name;
        ClipExportFormat format;
        bool captions;
        bool cut;
        bool fullBeforehand;  // no byte free when the export starts
    };
    const Case cases[] = {
        {"single span MP4", ClipExportFormat::mp4, false, false, false},
        {"spliced MOV", ClipExportFormat::mov, false, true, false},
        {"composited M4V", ClipExportFormat::m4v, true, false, false},
        {"GIF on a disk already full", ClipExportFormat::gif, false, false, true},
        {"MP4 on a disk already full", ClipExportFormat::mp4, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fullBeforehand) {
            ASSERT_TRUE(disk.fill());
        }
        ClipExportRequest r;
        r.source = source;
        r.destination = folder + QStringLiteral("/full.") + fileExtension(c.format);
        r.format = c.format;
        // 30 s of sound alone take several times the disk.
        r.project = ClipProject::make(r.source, 30, 30);
        if (c.cut) r.project.addCutout(5, 6);
        if (c.captions) {
            r.subtitles.cues = {{QUuid::createUuid(), 0, 30, QStringLiteral("x")}};
            r.burnInSubtitles = true;
        }
        const auto result = c.format == ClipExportFormat::gif ? ClipExporter::exportGIF(r) : ClipExporter::exportVideo(r);
        ASSERT_FALSE(result);
        EXPECT_TRUE(isDiskFullError(result.error())) << captureErrorMessage(result.error()).toStdString();
        EXPECT_FALSE(QFileInfo::exists(r.destination));
        const QStringList left = QDir(folder).entryList({QStringLiteral(".*.vellumark-tmp-*")}, QDir::Files | QDir::Hidden);
        EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
        disk.release();
    }
}
