/*
 * Runs real exports of ffmpeg-made movies and reads the files back to check picture, sound, size,
 * container and file mode. A request names source, destination, project and format; depending on
 * cuts, captions and bubble, the export copies one span, splices several or composites frames, and
 * GIFs go through a function of their own. The shared source shows its frame number in the picture
 * and changes its tone along the way, so a misplaced cut can be seen and heard. Failing and
 * cancelled exports are checked for what they leave on disk: an older destination untouched, and
 * no temporary file.
 */
#include "MediaFixtures.h"
#include "common/GuiStallProbe.h"
#include "media/ClipExportJob.h"
#include "media/ClipExporter.h"
#include "shared/SubtitleBurnInCompositor.h"
#include "modules/media/clips/ClipMovieRender.h"
#include "modules/media/clips/VideoFrameDecoder.h"
#include "shared/FileOps.h"
#include "support/MediaProbe.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <mutex>
#include <sys/stat.h>

namespace {

// One 60 s counting movie shared by the tests of this file.
const QString &countingSource()
{
    // Built at the first call and kept until the process ends, since encoding a minute of movie
    // for each test would be slow. An empty path means that ffmpeg failed; it is remembered too,
    // and SetUp then fails the tests that use this fixture.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("talk.mp4"));
        return fixtures::countingMovie(p, 60) ? p : QString();
    }();
    return path;
}

// Collects the progress values of one export. The lock lets the callback run on another thread;
// the tests read the values without it, once the export has returned.
struct Recorded {
    std::mutex lock;
    std::vector<double> values;
    ClipExportProgress callback()
    {
        // The callback holds a pointer to this object, which therefore has to outlive the export.
        return [this](double v) {
            std::lock_guard g(lock);
            values.push_back(v);
        };
    }
};

// Keeps 10 to 20 s and 30 to 50 s of the source: 30 s of output, joined at output second 10.
ClipProject trimmedWithCut(const QString &source)
{
    ClipProject p = ClipProject::make(source, 30, 60);
    p.trimIn = 10;
    p.trimOut = 50;
    p.normalize();
    p.addCutout(20, 30);
    return p;
}

// Files an export writes on its way: the hidden temporary ones, and any
// "-pipvideo" movie as earlier versions named them.
QStringList leftovers(const QString &folder)
{
    // The temporary names begin with a dot, so without QDir::Hidden the list would leave them out
    // and the checks for leftovers would pass for nothing.
    return QDir(folder).entryList({QStringLiteral("*pipvideo*"), QStringLiteral(".*.vellumark-tmp-*")},
                                  QDir::Files | QDir::Hidden);
}

// A missing file reads as empty bytes, which still differs from the texts the tests put at a
// destination.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class ExportTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so a missing fixture is reported
    // as such and not as a broken export.
    void SetUp() override { ASSERT_FALSE(countingSource().isEmpty()) << "ffmpeg could not make the fixture"; }
    // A new folder for each test: a file found in it comes from that test alone.
    QTemporaryDir out;
    QString destination(const QString &name) const { return out.filePath(name); }
};

TEST_F(ExportTest, TrimWithACutSplicesPictureAndSoundAtTheSamePlaces)
{
    ClipExportRequest r;
    r.source = countingSource();
    r.destination = destination(QStringLiteral("talk-edited.mp4"));
    r.project = trimmedWithCut(r.source);
    Recorded progress;
    ASSERT_TRUE(ClipExporter::exportVideo(r, progress.callback()));
    // The exact steps of an export with a splice. A single span reports no 0.2, so the list also
    // tells which road was taken.
    EXPECT_EQ(progress.values, (std::vector<double>{0.05, 0.2, 1.0}));
    EXPECT_TRUE(leftovers(out.path()).isEmpty());
    // The marker that a session's captions file carries must not end up on an exported movie.
    EXPECT_FALSE(fileops::hasCompanionMarker(r.destination));

    const ProbedMedia m = probeMedia(r.destination);
    ASSERT_TRUE(m.opened);
    EXPECT_NEAR(m.durationSeconds, 30, 0.1);
    ASSERT_TRUE(m.video());
    EXPECT_EQ(m.video()->codec, QStringLiteral("h264"));
    ASSERT_TRUE(m.audioStream());

    const auto frames = fixtures::readCounter(r.destination);
    // 30 s at 30 frames a second make 900 frames, give or take one at either join. The first shown
    // is source frame 10 × 30 = 300.
    ASSERT_NEAR(double(frames.size()), 900, 2);
    EXPECT_EQ(frames.front().number, 300);
    int jumps = 0;
    for (size_t i = 1; i < frames.size(); ++i) {
        // Inside a segment the number rises by one from frame to frame. Only at the cut may it
        // leap, from about 599 to about 900, so a dropped or doubled frame elsewhere would count
        // as a further jump.
        const int step = frames[i].number - frames[i - 1].number;
        if (step == 1) continue;
        ++jumps;
        EXPECT_NEAR(frames[i].time, 10.0, 0.04);  // where the cut was
        EXPECT_GE(frames[i - 1].number, 599);
        EXPECT_LE(frames[i - 1].number, 600);
        EXPECT_GE(frames[i].number, 900);
        EXPECT_LE(frames[i].number, 901);
    }
    EXPECT_EQ(jumps, 1);

    // Source 10-20 s sounds at 300 Hz, 30-40 s at 500 Hz, 40-50 s at 600 Hz.
    EXPECT_NEAR(zeroCrossingFrequency(m, 1, 9.9), 300, 5);
    EXPECT_NEAR(zeroCrossingFrequency(m, 10.1, 19.9), 500, 5);
    EXPECT_NEAR(zeroCrossingFrequency(m, 20.1, 29.5), 600, 5);
    // Close to the join the windows last little more than a tenth of a second. One zero crossing
    // more or less in 0.13 s shifts the result by about 4 Hz, hence the wider tolerance; the tones
    // are 200 Hz apart, so sound cut at the wrong place still shows.
    EXPECT_NEAR(zeroCrossingFrequency(m, 9.85, 9.98), 300, 30);
    EXPECT_NEAR(zeroCrossingFrequency(m, 10.03, 10.15), 500, 30);
}

TEST_F(ExportTest, SingleSpanAndMutedRoads)
{
    struct Case {
        const char *name;
        bool muted;
        bool cut;
        bool audioTrack;
        std::vector<double> progress;
    };
    // Muting acts differently on the two roads: a single span keeps its audio track but silent,
    // while a splice leaves the track out.
    const Case cases[] = {
        {"single span", false, false, true, {0.05, 1.0}},
        {"muted single span keeps a silent track", true, false, true, {0.05, 1.0}},
        {"muted splice has no sound", true, true, false, {0.05, 0.2, 1.0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ClipExportRequest r;
        r.source = countingSource();
        // The case's name becomes the file name, so no case writes over another's output.
        r.destination = destination(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('_')) + ".mp4");
        r.project = ClipProject::make(r.source, 30, 60);
        r.project.trimIn = 5;
        r.project.trimOut = 9;
        r.project.muted = c.muted;
        r.project.normalize();
        if (c.cut) r.project.addCutout(6, 7);
        Recorded progress;
        ASSERT_TRUE(ClipExporter::exportVideo(r, progress.callback()));
        EXPECT_EQ(progress.values, c.progress);
        const ProbedMedia m = probeMedia(r.destination);
        // The trim keeps 5 to 9 s, 4 s in all, and the cut from 6 to 7 takes one of them away.
        EXPECT_NEAR(m.durationSeconds, c.cut ? 3 : 4, 0.1);
        EXPECT_EQ(m.audioStream() != nullptr, c.audioTrack);
        if (c.audioTrack) {
            // Both sides are booleans: the level must be below 0.001 exactly when the case is
            // muted. The window stays clear of the start and end of the sound.
            EXPECT_EQ(rms(m, 0.5, 2.5) < 0.001, c.muted) << rms(m, 0.5, 2.5);
        }
    }
}

TEST_F(ExportTest, ContainersAreChosenByNameAndGifIsRefused)
{
    // The major brand is read from the finished file, so a container that differs from the
    // extension would be noticed.
    const std::pair<ClipExportFormat, const char *> cases[] = {
        {ClipExportFormat::mov, "qt"}, {ClipExportFormat::m4v, "M4V"}, {ClipExportFormat::mp4, "isom"}};
    for (auto [format, brand] : cases) {
        ClipExportRequest r;
        r.source = countingSource();
        r.destination = destination(QStringLiteral("clip.") + fileExtension(format));
        r.project = ClipProject::make(r.source, 30, 60);
        r.project.trimOut = 2;
        r.project.normalize();
        r.format = format;
        ASSERT_TRUE(ClipExporter::exportVideo(r));
        EXPECT_EQ(fixtures::ffprobe(r.destination, QStringLiteral("format_tags=major_brand")), QString::fromLatin1(brand));
    }

    ClipExportRequest gif;
    gif.source = countingSource();
    gif.destination = destination(QStringLiteral("kept.gif"));
    QFile(gif.destination).open(QIODevice::WriteOnly);
    QFile keep(gif.destination);
    keep.open(QIODevice::WriteOnly);
    keep.write("precious");
    // Closing flushes the bytes, so the file really holds them before the export is tried.
    keep.close();
    gif.project = ClipProject::make(gif.source, 30, 60);
    gif.format = ClipExportFormat::gif;
    Recorded progress;
    const auto refused = ClipExporter::exportVideo(gif, progress.callback());
    ASSERT_FALSE(refused);
    // The error is a variant; std::get throws if it holds another kind, which fails the test as
    // well.
    EXPECT_EQ(std::get<RecordingError>(refused.error()), RecordingError::writerFailed);
    // No progress value at all: the refusal comes before the first step is reported, and the file
    // already at the destination keeps its content.
    EXPECT_TRUE(progress.values.empty());
    EXPECT_EQ(readAll(gif.destination), QByteArray("precious"));
}

TEST_F(ExportTest, CompositedExportDrawsBubbleAndCaptions)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("screen.mp4"));
    ASSERT_TRUE(fixtures::colourMovie(source, QStringLiteral("0x404040"), QStringLiteral("640x360"), 3, true));
    // The camera movie is named after the source and lies beside it. Plain red over a dark grey
    // screen makes the bubble easy to recognise by colour.
    ASSERT_TRUE(fixtures::colourMovie(dir.filePath(QStringLiteral("screen-webcam.mp4")), QStringLiteral("red"),
                                      QStringLiteral("640x360"), 3));
    // Without a border the bubble is nothing but camera picture, and the even red looks the same
    // at whichever point is sampled.
    WebcamPiPEditProject pip;
    pip.borderWidth = 0;
    pip.mirror = false;
    ASSERT_TRUE(pip.save(source));

    ClipExportRequest r;
    r.source = source;
    r.destination = destination(QStringLiteral("screen-edited.mp4"));
    r.project = ClipProject::make(source, 30, 3);
    r.pipEdit = pip;
    // The cue runs to 10 s although the movie lasts 3, so a caption reaching past the end has to
    // be accepted.
    r.subtitles.cues = {{QUuid::createUuid(), 0, 10, QStringLiteral("Burned in")}};
    r.burnInSubtitles = true;
    Recorded progress;
    ASSERT_TRUE(ClipExporter::exportVideo(r, progress.callback()));
    EXPECT_TRUE(leftovers(out.path()).isEmpty());

    // The compositing road reports as it goes, so the number of values is not fixed. What is fixed
    // is the frame around them: 0.02 first, then values from 0.05 to 0.8915 while it works, then
    // 0.92 and 1.0.
    ASSERT_GE(progress.values.size(), 4u);
    EXPECT_EQ(progress.values.front(), 0.02);
    EXPECT_EQ(progress.values[progress.values.size() - 2], 0.92);
    EXPECT_EQ(progress.values.back(), 1.0);
    // Written as i + 2 < size, the bound leaves out the last two values without subtracting from
    // an unsigned number.
    for (size_t i = 1; i + 2 < progress.values.size(); ++i) {
        EXPECT_GE(progress.values[i], 0.05);
        EXPECT_LE(progress.values[i], 0.8915 + 1e-9);
    }

    auto reader = VideoFrameDecoder::open(r.destination);
    ASSERT_TRUE(reader);
    (*reader)->frameAt(1.5);
    const QImage frame = (*reader)->image((*reader)->frameAt(1.5));
    ASSERT_EQ(frame.size(), QSize(640, 360));
    // The medium bubble in the bottom-right corner: 93.6 high, 166.4 wide, 16 from the edges.
    const QColor bubble = frame.pixelColor(640 - 16 - 83, 360 - 16 - 47);
    // The sampled point, x 541 and y 297, is the middle of the bubble. The limits are loose
    // because encoding shifts colours a little.
    EXPECT_GT(bubble.red(), 200);
    EXPECT_LT(bubble.green(), 60);
    // The caption banner, centred 16.2 px above the bottom: dark over the grey.
    const auto layout = SubtitleBurnInCompositor::layout(QStringLiteral("Burned in"), 42, 640, 360);
    // The layout measures y upwards from the bottom edge while QImage counts rows from the top,
    // hence 360 minus the centre. Half the padding in from the left lies on the banner but before
    // the first letter, so the pixel is background and not text.
    const QColor banner =
        frame.pixelColor(int(layout.banner.left() + layout.padX / 2), int(360 - layout.banner.center().y()));
    EXPECT_LT(banner.red(), 40);
    // 0x40 is the grey the source was made with; a few levels either way are allowed for two
    // encodings.
    EXPECT_NEAR(frame.pixelColor(100, 100).red(), 0x40, 6);  // the rest is untouched
    // The sound came along.
    const ProbedMedia m = probeMedia(r.destination);
    ASSERT_TRUE(m.audioStream());
    EXPECT_NEAR(zeroCrossingFrequency(m, 0.5, 2.5), 440, 10);
}

TEST_F(ExportTest, OddSizedAndRotatedSourcesGetEvenUprightOutputs)
{
    // Both sides are rounded down to even numbers, as 4:2:0 video needs.
    EXPECT_EQ(ClipMovieRender::outputSize(QSize(1919, 1079)), QSize(1918, 1078));
    // Four bits for each pixel: 1920 × 1080 × 4 = 8294400. For 320 × 240 that would be 307200, so
    // the lower limit of 1000000 applies.
    EXPECT_EQ(ClipMovieRender::bitRate(QSize(1920, 1080)), 8294400);
    EXPECT_EQ(ClipMovieRender::bitRate(QSize(320, 240)), 1000000);

    QTemporaryDir dir;
    const QString odd = dir.filePath(QStringLiteral("odd.mp4"));
    // The pixel format is yuv444p because libx264 refuses odd sizes with yuv420p.
    ASSERT_TRUE(fixtures::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                  QStringLiteral("color=c=blue:s=321x241:r=30:d=2"), QStringLiteral("-c:v"),
                                  QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv444p"), odd}));
    const QString rotated = dir.filePath(QStringLiteral("rotated.mp4"));
    // The stream is copied, so the stored frames remain 480 by 272 and only the rotation entry is
    // new. The upright size can come about only if the export honours that entry.
    ASSERT_TRUE(fixtures::ffmpeg({QStringLiteral("-i"), countingSource(), QStringLiteral("-t"), QStringLiteral("2"),
                                  QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-metadata:s:v:0"),
                                  QStringLiteral("rotate=90"), rotated}));
    const std::pair<QString, QSize> cases[] = {{odd, QSize(320, 240)}, {rotated, QSize(272, 480)}};
    for (const auto &[source, size] : cases) {
        SCOPED_TRACE(source.toStdString());
        ClipExportRequest r;
        r.source = source;
        r.destination = destination(QFileInfo(source).fileName());
        r.project = ClipProject::make(source, 30, 2);
        // The caption makes the export draw its frames anew; it is there to take the compositing
        // road, not to be checked.
        r.subtitles.cues = {{QUuid::createUuid(), 0, 1, QStringLiteral("x")}};
        r.burnInSubtitles = true;
        ASSERT_TRUE(ClipExporter::exportVideo(r));
        const ProbedMedia m = probeMedia(r.destination, false);
        ASSERT_TRUE(m.video());
        EXPECT_EQ(QSize(m.video()->width, m.video()->height), size);
    }
    // Turned as the display matrix says (a quarter turn anticlockwise, as
    // ffmpeg's own autorotation shows it), not stretched: the counter's band,
    // black on frame 0, runs down the left-hand side.
    auto reader = VideoFrameDecoder::open(destination(QStringLiteral("rotated.mp4")));
    ASSERT_TRUE(reader);
    // next() on a newly opened decoder gives frame 0, the one whose counter band is wholly black.
    const QImage upright = (*reader)->image((*reader)->next());
    ASSERT_EQ(upright.size(), QSize(272, 480));
    // Three heights show that the band runs down the whole side. Had the picture been stretched
    // instead of turned, the band would lie across the top, and the left edge at 240 and 420 would
    // be grey.
    for (int y : {60, 240, 420}) {
        EXPECT_LT(qGray(upright.pixel(20, y)), 40) << y;
        EXPECT_NEAR(qGray(upright.pixel(200, y)), 128, 12) << y;
    }
}

TEST_F(ExportTest, FailuresLeaveTheDestinationAndNoTemporaryFile)
{
    QTemporaryDir dir;
    const QString garbage = dir.filePath(QStringLiteral("broken.mp4"));
    {
        // The inner scope closes the file, so its 5000 bytes are on disk before an export reads
        // them.
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(5000, 'x'));
    }
    struct Case {
        const char *name;
        QString source;
        ClipProject project;
        bool captions;
        ClipExportFormat format;
    };
    // Trim in and out at the same second leave nothing to keep, though the source itself can be
    // read.
    ClipProject none = ClipProject::make(countingSource(), 30, 60);
    none.trimIn = none.trimOut = 3;
    // The project is valid in itself, so these cases fail on reading the source and not on
    // validation.
    ClipProject whole = ClipProject::make(garbage, 30, 60);
    const Case cases[] = {
        {"unreadable source, plain", garbage, whole, false, ClipExportFormat::mp4},
        {"unreadable source, composited", garbage, whole, true, ClipExportFormat::mov},
        {"nothing kept", countingSource(), none, false, ClipExportFormat::mp4},
        {"nothing kept, GIF", countingSource(), none, false, ClipExportFormat::gif},
        {"unreadable source, GIF", garbage, whole, false, ClipExportFormat::gif},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ClipExportRequest r;
        r.source = c.source;
        r.destination = destination(QStringLiteral("existing.") + fileExtension(c.format));
        {
            // Written again for each case, because several share a format and so a destination. An
            // export that opened or truncated its destination before it had succeeded would lose
            // this text.
            QFile f(r.destination);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("the user's earlier export");
        }
        r.project = c.project;
        r.format = c.format;
        if (c.captions) {
            r.subtitles.cues = {{QUuid::createUuid(), 0, 1, QStringLiteral("x")}};
            r.burnInSubtitles = true;
        }
        // GIFs need their own call, since exportVideo refuses the format.
        const auto result = c.format == ClipExportFormat::gif ? ClipExporter::exportGIF(r) : ClipExporter::exportVideo(r);
        EXPECT_FALSE(result);
        EXPECT_EQ(readAll(r.destination), QByteArray("the user's earlier export"));
        EXPECT_TRUE(leftovers(out.path()).isEmpty()) << leftovers(out.path()).join(QLatin1Char(' ')).toStdString();
    }
    // The GIF's validation failure carries the editor's sentence.
    ClipExportRequest r;
    r.source = countingSource();
    r.destination = destination(QStringLiteral("short.gif"));
    r.project = none;
    const auto invalid = ClipExporter::exportGIF(r);
    ASSERT_FALSE(invalid);
    // A reference into the result above, which has to stay alive while the fields are compared.
    const auto &error = std::get<SystemError>(invalid.error());
    EXPECT_EQ(error.domain, QStringLiteral("Vellumark.GIF"));
    EXPECT_EQ(error.code, 1);
    EXPECT_EQ(error.localizedDescription, QStringLiteral("Trimmed range is too short"));
}

TEST_F(ExportTest, GifHas48LoopingFramesAtTheSharedDelay)
{
    ClipExportRequest r;
    r.source = countingSource();
    r.destination = destination(QStringLiteral("loop.gif"));
    r.project = ClipProject::make(r.source, 30, 60);
    r.project.trimIn = 20;
    r.project.trimOut = 30;
    r.project.normalize();
    r.format = ClipExportFormat::gif;
    // 10 s over 48 frames is 0.2083 s a frame. GIF stores delays in hundredths of a second, which
    // is why the packets below are expected at 0.21.
    EXPECT_EQ(ClipExporter::gifFrameDelay(r.project, 48), 10.0 / 48);

    ClipExportJob job(r);
    // The spy is connected before the start, so the signal can't slip past it. wait() runs the
    // event loop that delivers the signal, for a minute at most.
    QSignalSpy finished(&job, &ClipExportJob::finished);
    job.start();
    ASSERT_TRUE(finished.wait(60000));
    // The error is looked at only when there is one, as the optional may be empty.
    ASSERT_TRUE(finished.at(0).at(0).toBool()) << (job.error() ? captureErrorMessage(*job.error()).toStdString() : "");
    EXPECT_TRUE(leftovers(out.path()).isEmpty());

    EXPECT_EQ(fixtures::ffprobe(r.destination, QStringLiteral("format=format_name")), QStringLiteral("gif"));
    const QStringList size = fixtures::ffprobe(r.destination, QStringLiteral("stream=width,height")).split(QLatin1Char('\n'));
    EXPECT_EQ(size, (QStringList{QStringLiteral("480"), QStringLiteral("272")}));
    const QStringList delays =
        fixtures::ffprobe(r.destination, QStringLiteral("packet=duration_time")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(delays.size(), 48);
    for (const QString &d : delays) EXPECT_NEAR(d.toDouble(), 0.21, 1e-9);
    const QByteArray bytes = readAll(r.destination);
    const qsizetype netscape = bytes.indexOf("NETSCAPE2.0");
    ASSERT_GE(netscape, 0);
    // The comparison needs the explicit length, because the bytes include zeros, at which a plain
    // C string would end. The offset 11 is the length of the name found above.
    EXPECT_EQ(bytes.mid(netscape + 11, 4), QByteArray("\x03\x01\x00\x00", 4));  // loop count 0: for ever

    // A 1080p source comes out at most 640 a side.
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.mp4"));
    // 1920 by 1080 is reduced by three to 640 by 360: the longer side sets the scale and the
    // proportions stay.
    ASSERT_TRUE(fixtures::colourMovie(big, QStringLiteral("green"), QStringLiteral("1920x1080"), 1));
    r.source = big;
    r.destination = destination(QStringLiteral("big.gif"));
    r.project = ClipProject::make(big, 5, 1);
    ASSERT_TRUE(ClipExporter::exportGIF(r));
    EXPECT_EQ(fixtures::ffprobe(r.destination, QStringLiteral("stream=width,height")).split(QLatin1Char('\n')),
              (QStringList{QStringLiteral("640"), QStringLiteral("360")}));
}

// An export is written under a hidden temporary name the start-up sweep
// knows, never as a visible partial movie, and the delivered file gets the
// mode any new file of the user's gets: 0666 less the umask, like a
// screenshot.
TEST_F(ExportTest, ExportsAreWrittenHiddenAndDeliveredWithTheUmasksMode)
{
    struct Case {
        const char *name;
        ClipExportFormat format;
        bool captions;
    };
    // One case for each way of writing the file: composited, spliced and GIF. Each has to create
    // its temporary file and set the final mode correctly.
    const Case cases[] = {
        {"composited MP4", ClipExportFormat::mp4, true},
        {"spliced MOV", ClipExportFormat::mov, false},
        {"GIF", ClipExportFormat::gif, false},
    };
    // The umask belongs to the whole process, so the old one is kept and put back after the loop.
    // With 0002, mode 0666 becomes 0664, which tells the result apart from the 0600 that temporary
    // files usually get.
    const mode_t before = ::umask(0002);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ClipExportRequest r;
        r.source = countingSource();
        r.destination = destination(QStringLiteral("umask.") + fileExtension(c.format));
        r.format = c.format;
        r.project = ClipProject::make(r.source, 30, 60);
        r.project.trimIn = 1;
        r.project.trimOut = 3;
        r.project.normalize();
        if (c.format == ClipExportFormat::mov) r.project.addCutout(1.5, 2);
        if (c.captions) {
            r.subtitles.cues = {{QUuid::createUuid(), 0, 10, QStringLiteral("x")}};
            r.burnInSubtitles = true;
        }
        // What lies in the folder while frames are being encoded.
        QStringList during;
        std::mutex lock;
        // Called by the export while it runs. It keeps the first listing that isn't empty, under a
        // lock in case the calls come from other threads.
        const auto look = [&](double progress) {
            std::lock_guard g(lock);
            // From 0.2 on the encoder is set up and before 1 nothing is delivered.
            if (progress >= 0.1 && progress < 1.0 && during.isEmpty())
                during = QDir(out.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        };
        // exportGIF is called without the callback, so there is no listing for a GIF and the check
        // of names below is left out for it.
        const auto result =
            c.format == ClipExportFormat::gif ? ClipExporter::exportGIF(r) : ClipExporter::exportVideo(r, look);
        ASSERT_TRUE(result);
        if (c.format != ClipExportFormat::gif) {
            // For the MP4 case this matches names such as .umask.mp4.vellumark-tmp- followed by
            // six letters or digits. The anchors at both ends rule out anything longer.
            const QRegularExpression hidden(QStringLiteral("^\\.umask\\.%1\\.vellumark-tmp-[A-Za-z0-9]{6}$")
                                                .arg(fileExtension(c.format)));
            QStringList visible;
            bool sawHidden = false;
            // Names that match the pattern prove the hidden file existed, names without a leading
            // dot are gathered as visible, and other hidden names are passed over.
            for (const QString &name : during) {
                if (hidden.match(name).hasMatch()) sawHidden = true;
                else if (!name.startsWith(QLatin1Char('.'))) visible << name;
            }
            EXPECT_TRUE(sawHidden) << during.join(QLatin1Char(' ')).toStdString();
            // Earlier cases' deliveries are the only visible files.
            for (const QString &name : visible) EXPECT_TRUE(name.startsWith(QStringLiteral("umask."))) << name.toStdString();
        }
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(r.destination).constData(), &st), 0);
        // The mask drops the file type but keeps the set-id and sticky bits, so one of those set
        // by mistake would fail the comparison too.
        EXPECT_EQ(st.st_mode & 07777, 0664u) << std::oct << (st.st_mode & 07777);
        EXPECT_TRUE(leftovers(out.path()).isEmpty());
        QFile::remove(r.destination);
    }
    ::umask(before);
}

// Cancelling stops an export of any road before its next frame: the job
// ends as cancelled, nothing stands at the destination and no temporary
// file is left. Dropping a running job (the editor going as the
// application quits) cancels it the same way.
TEST_F(ExportTest, CancellingOrDroppingARunningExportLeavesNothing)
{
    struct Case {
        const char *name;
        ClipExportFormat format;
        bool cut;
        bool captions;
        bool dropJob;
    };
    const Case cases[] = {
        {"single span MP4, cancelled", ClipExportFormat::mp4, false, false, false},
        {"spliced MOV, cancelled", ClipExportFormat::mov, true, false, false},
        {"composited M4V, cancelled", ClipExportFormat::m4v, false, true, false},
        {"single span MP4, job dropped", ClipExportFormat::mp4, false, false, true},
        {"composited MOV, job dropped", ClipExportFormat::mov, false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a folder to itself, so a file left by one can't be blamed on the next.
        QTemporaryDir folder;
        ClipExportRequest r;
        r.source = countingSource();
        r.destination = folder.filePath(QStringLiteral("long.") + fileExtension(c.format));
        r.format = c.format;
        // The full 60 s are exported to make the work last long enough to be interrupted.
        r.project = ClipProject::make(r.source, 30, 60);
        if (c.cut) r.project.addCutout(20, 21);
        if (c.captions) {
            r.subtitles.cues = {{QUuid::createUuid(), 0, 60, QStringLiteral("x")}};
            r.burnInSubtitles = true;
        }
        // Held by pointer so that a case can destroy the job while it is running.
        auto job = std::make_unique<ClipExportJob>(r);
        QSignalSpy finished(job.get(), &ClipExportJob::finished);
        job->start();
        // Frames are being encoded: the temporary file has grown.
        const auto growing = [&] {
            // More than 50000 bytes means that encoded data has reached the file; a temporary file
            // that has merely been created does not count.
            for (const QString &name : leftovers(folder.path()))
                if (QFileInfo(folder.filePath(name)).size() > 50000) return true;
            return false;
        };
        // Also stops when the job finishes, so an export that fails early is reported at once and
        // not after a minute. The two assertions that follow tell an early end from a file that
        // never grew.
        ASSERT_TRUE(GuiStallProbe::runUntil([&] { return growing() || !finished.isEmpty(); }, 60000));
        ASSERT_TRUE(finished.isEmpty()) << "the export ended before it could be cancelled";
        ASSERT_TRUE(growing());
        if (c.dropJob) {
            // The folder is checked directly after this, with no event loop in between, so the
            // destructor may return only when the export has stopped and its temporary file is
            // gone.
            job.reset();
        } else {
            // cancel() only asks for the stop. The finished signal has to arrive after it returns,
            // since wait() counts just the signals that come while it is running.
            job->cancel();
            ASSERT_TRUE(finished.wait(60000));
            EXPECT_FALSE(finished.at(0).at(0).toBool());
            ASSERT_TRUE(job->error());
            // A cancelled export must be distinguishable from a failed one, so the error kind is
            // compared and not merely its presence.
            EXPECT_EQ(std::get<RecordingError>(*job->error()), RecordingError::cancelled);
        }
        EXPECT_FALSE(QFileInfo::exists(r.destination));
        EXPECT_TRUE(leftovers(folder.path()).isEmpty()) << leftovers(folder.path()).join(QLatin1Char(' ')).toStdString();
    }
}
