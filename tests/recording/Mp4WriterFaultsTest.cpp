// The writer's answers to what users met in their recordings: pictures
// timed by a jittery clock, a disk that fills up while recording, and the
// permissions the finished file gets.
#include "common/SmallDisk.h"
#include "recording/Mp4Writer.h"
#include "support/MediaProbe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The default size is the one writePictures() draws, so its pictures go in unscaled.
Mp4WriterSettings settings(const QString &path, int width = 320, int height = 240)
{
    Mp4WriterSettings s;
    s.path = path;
    s.width = width;
    s.height = height;
    s.fps = 30;
    // Grows with the picture's area: 320 × 240 gives 307,200 and 640 × 480 gives 1,228,800. The
    // cast comes first so that the whole product is worked out in 64 bits.
    s.bitRate = int64_t(width) * height * 4;
    s.withAudio = true;
    return s;
}

// Writes pictures at the times given (microseconds), with sound alongside.
void writePictures(Mp4Writer &writer, const std::vector<int64_t> &times)
{
    QImage picture(320, 240, QImage::Format_ARGB32_Premultiplied);
    // 1600 stereo frames are one picture's worth of sound, 1/30 s at 48 kHz, so sound and pictures
    // advance together when the times are evenly spaced.
    std::vector<float> sound(1600 * 2, 0.1f);
    for (size_t i = 0; i < times.size(); ++i) {
        picture.fill(QColor::fromHsv(int(i * 7 % 360), 200, 200));
        // A failed assertion here leaves only this helper; the calling test goes on with its next
        // line.
        ASSERT_TRUE(writer.writeVideo(picture, times[i]));
        ASSERT_TRUE(writer.writeAudio(sound.data(), 1600));
    }
}

TEST(Mp4WriterFaults, PicturesFromAJitteryClockTakeOneFrameSlotEach)
{
    // A capture thread that wakes late now and then, so that the next
    // picture follows less than a frame later, and a resume 1/600 s after
    // the last picture before a pause: no two pictures may share a frame's
    // time, or decoding the recording reports timestamps that don't increase.
    std::vector<int64_t> times;
    // A fixed seed gives the same times on each run, so a failure can be repeated.
    QRandomGenerator late(7);
    for (int i = 0; i < 300; ++i) {
        int64_t t = i * 33'333LL + int64_t(late.bounded(8'000));
        // Picture 5 can come as late as 166,665 + 7,999 + 22,000 = 196,664 µs while picture 6 may
        // come at 199,998 µs: 3,334 µs apart, a tenth of a frame.
        if (i % 17 == 5) t += 22'000;  // woke two thirds of a frame late
        if (i == 151) t = times.back() + 1'667;
        // Keeps the times strictly rising. The closest pair above is 1,667 µs apart, so this takes
        // effect only if the delays are made larger.
        times.push_back(std::max(t, times.empty() ? 0 : times.back() + 1));
    }
    QTemporaryDir dir;
    for (bool finish : {true, false}) {
        SCOPED_TRACE(finish ? "finished" : "cut off while recording");
        const QString path = dir.filePath(finish ? QStringLiteral("finished.mp4") : QStringLiteral("cut.mp4"));
        auto writer = Mp4Writer::create(settings(path));
        ASSERT_TRUE(writer);
        writePictures(**writer, times);
        // Both ways of ending must leave a readable file: finish() completes it, cancel() leaves
        // the fragments written so far.
        if (finish) {
            ASSERT_TRUE((*writer)->finish());
        } else {
            (*writer)->cancel();
        }
        // Destroys the writer held inside the result, so that nothing has the file open for
        // writing when it is probed.
        writer->reset();

        const FrameSlots timing = frameSlots(path);
        EXPECT_EQ(timing.frameRate, 30);
        // A finished file must hold all 300 pictures; a cut one may lose up to 99 from its end.
        ASSERT_GT(timing.dts.size(), finish ? 299u : 200u);
        EXPECT_EQ(timing.repeatedDts(), 0) << "frames whose decoding time does not increase";
        EXPECT_FALSE(timing.sharedPts()) << "two pictures at one time";
        const ProbedMedia m = probeMedia(path);
        // One decoded picture for each stored one: the decoder dropped none over its timestamps.
        ASSERT_EQ(m.frameTimes.size(), timing.pts.size());
        if (finish) {
            EXPECT_EQ(m.frameTimes.size(), times.size()) << "every picture is kept";
        }
    }
}

TEST(Mp4WriterFaults, RecordingsFollowTheUmaskLikeEveryOtherFile)
{
    QTemporaryDir dir;
    // The expected mode is 0666 with the mask's bits taken away: 027 leaves 0640.
    const struct {
        mode_t umask;
        int expected;
    } cases[] = {{022, 0644}, {027, 0640}, {077, 0600}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        // The mask belongs to the whole process and acts when a file is created, so it is set
        // before create() and put back only after indexFirst() has made its copy.
        const mode_t before = ::umask(c.umask);
        // Base 8 puts the mode in the name as it is usually read: mode-640.mp4.
        const QString path = dir.filePath(QStringLiteral("mode-%1.mp4").arg(c.expected, 0, 8));
        auto writer = Mp4Writer::create(settings(path));
        ASSERT_TRUE(writer);
        writePictures(**writer, {0, 33'333, 66'667});
        ASSERT_TRUE((*writer)->finish());
        ASSERT_TRUE((*writer)->indexFirst()) << "the finished copy took the file's place";
        writer->reset();
        ::umask(before);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        // st_mode also carries the file's type; the mask leaves the permission bits alone.
        EXPECT_EQ(int(st.st_mode & 0777), c.expected);
    }
}

TEST(Mp4WriterFaults, AFullDiskStopsTheWriterAndWhatPlaysIsKept)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("small"));
    // 3 MiB is about a third of what a minute takes at the 1,228,800 bits a second asked for, some
    // 9 MB.
    SmallDisk disk(folder, 3 * 1024 * 1024);
    ASSERT_TRUE(disk.mounted()) << disk.skipReason().toStdString();
    const QString path = folder + QStringLiteral("/full.mp4");
    auto writer = Mp4Writer::create(settings(path, 640, 480));
    ASSERT_TRUE(writer);
    // Noise compresses badly: the disk fills within seconds of pictures.
    QImage picture(640, 480, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator noise(3);
    std::vector<float> sound(1600 * 2, 0.1f);
    int written = 0;
    // At most a minute of pictures, so a disk that never fills ends the loop and fails the
    // assertion after it.
    for (; written < 30 * 60; ++written) {
        for (int y = 0; y < picture.height(); ++y) {
            auto *line = reinterpret_cast<quint32 *>(picture.scanLine(y));
            // Full alpha makes any random colour a valid premultiplied pixel.
            for (int x = 0; x < picture.width(); ++x) line[x] = 0xff000000u | (noise.generate() & 0xffffffu);
        }
        // Either call may be the one that meets the full disk. The break skips the increment, so
        // `written` counts only the rounds in which both succeeded.
        if (!(*writer)->writeVideo(picture, written * 33'333LL) || !(*writer)->writeAudio(sound.data(), 1600)) break;
    }
    ASSERT_LT(written, 30 * 60) << "the disk never filled";
    EXPECT_TRUE((*writer)->diskFull());
    ASSERT_TRUE((*writer)->failure());
    EXPECT_TRUE(isDiskFullError(*(*writer)->failure()));
    // A writer that has failed can't be finished, so the file is still fragmented and has to be
    // cut back below.
    EXPECT_FALSE((*writer)->finish());
    writer->reset();

    ASSERT_TRUE(Mp4Writer::trimToWholeFragments(path));
    EXPECT_TRUE(hasRecordedVideo(path));
    const auto seconds = Mp4Writer::videoSeconds(path);
    ASSERT_TRUE(seconds);
    const ProbedMedia m = probeMedia(path);
    ASSERT_TRUE(m.opened && m.video());
    ASSERT_GT(m.frameTimes.size(), 10u);
    // Fewer may play than were accepted: the last ones can be in the torn fragment or never have
    // left the encoder.
    EXPECT_LE(m.frameTimes.size(), size_t(written));
    // The length is what plays: every decoded picture, each a frame long.
    EXPECT_NEAR(*seconds, double(m.frameTimes.size()) / 30.0, 0.05);
    // The same length from the pictures' times: n pictures without a gap span (n - 1) / 30 s from
    // first to last, and the last one stands for 1/30 s more.
    EXPECT_NEAR(*seconds, m.frameTimes.back() - m.frameTimes.front() + 1.0 / 30, 0.05);
    // Cutting back again changes nothing: the file ends on a whole fragment.
    const qint64 size = QFileInfo(path).size();
    EXPECT_TRUE(Mp4Writer::trimToWholeFragments(path));
    EXPECT_EQ(QFileInfo(path).size(), size);
}

TEST(Mp4WriterFaults, CuttingBackKeepsWholeFragmentsOnly)
{
    QTemporaryDir dir;
    const QString whole = dir.filePath(QStringLiteral("whole.mp4"));
    auto writer = Mp4Writer::create(settings(whole));
    ASSERT_TRUE(writer);
    std::vector<int64_t> times;
    for (int i = 0; i < 120; ++i) times.push_back(i * 33'333LL);
    writePictures(**writer, times);
    (*writer)->cancel();  // a fragmented movie, as a full disk leaves it
    writer->reset();
    QFile source(whole);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    // A box starts with its four-byte size, ahead of the type found here, hence the 4 taken off.
    const qsizetype lastFragment = bytes.lastIndexOf("moof") - 4;
    const qsizetype firstFragment = bytes.indexOf("moof") - 4;
    // Fails with a single fragment, where both are equal, and with none, where both searches give
    // -1. The cases below need at least two.
    ASSERT_GT(lastFragment, firstFragment);
    const auto full = Mp4Writer::videoSeconds(whole);
    ASSERT_TRUE(full);

    // With a last fragment at 900 in a file of 1,000 bytes, the second case is cut at 950 and the
    // third at 912, and both must be trimmed to 900. The fourth has nothing to keep, so its size
    // must not change.
    const struct {
        const char *name;
        qsizetype size;
        bool kept;
        qsizetype trimmedTo;
    } cases[] = {
        {"whole", bytes.size(), true, bytes.size()},
        {"torn inside the last fragment's samples", (lastFragment + bytes.size()) / 2, true, lastFragment},
        {"torn inside the last fragment's header", lastFragment + 12, true, lastFragment},
        {"no whole fragment", firstFragment + 12, false, firstFragment + 12},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("case.mp4"));
        QFile::remove(path);
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes.left(c.size));
        // Closing writes out what is buffered; the trim opens the file by its path and must find
        // all of it.
        out.close();
        EXPECT_EQ(Mp4Writer::trimToWholeFragments(path), c.kept);
        EXPECT_EQ(QFileInfo(path).size(), c.trimmedTo);
        if (!c.kept) continue;
        EXPECT_TRUE(hasRecordedVideo(path));
        const auto seconds = Mp4Writer::videoSeconds(path);
        ASSERT_TRUE(seconds);
        EXPECT_LE(*seconds, *full + 1e-6);
        if (c.size == bytes.size()) {
            EXPECT_NEAR(*seconds, *full, 1e-6);
        } else {
            // The dropped fragment must also be gone from the length reported, not just from the
            // file.
            EXPECT_LT(*seconds, *full);
        }
    }
}

}  // namespace
