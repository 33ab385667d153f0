/*
 * Records short movies through Mp4Writer and reads them back to check box order, streams,
 * pictures, tone and length. The content is known in advance, black turning white over a 440 Hz
 * tone, so a lost or misplaced part shows in the decoded result. A recording cut off by a kill is
 * made in a forked child, which really dies by SIGKILL while the test lives on to examine the
 * file. A writer is used in a fixed order: create, pictures and sound, finish(), and then
 * indexFirst() where the index has to come before the samples.
 */
#include "recording/Mp4Writer.h"
#include "support/MediaProbe.h"
#include "support/SmallRecording.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The file's top-level boxes in order, and whether its index holds the
// "mvex" box that marks a fragmented movie.
struct BoxLayout {
    QStringList topLevel;
    bool fragmented = false;
};

// Hops from box to box by the size at the start of each, without entering them: a first box of 32
// bytes puts the next one at offset 32. A file that can't be opened gives an empty layout.
BoxLayout boxLayout(const QString &path)
{
    BoxLayout out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return out;
    const QByteArray all = f.readAll();
    qsizetype at = 0;
    // Size and type take eight bytes; fewer left at the end are no box.
    while (at + 8 <= all.size()) {
        auto u32 = [&](qsizetype i) {
            // Each byte is made unsigned before widening, as a char of 0x80 or more could
            // otherwise turn negative and spoil the bits above it.
            return (uint64_t(uint8_t(all[i])) << 24) | (uint64_t(uint8_t(all[i + 1])) << 16) |
                   (uint64_t(uint8_t(all[i + 2])) << 8) | uint64_t(uint8_t(all[i + 3]));
        };
        uint64_t size = u32(at);
        const QByteArray type = all.mid(at + 4, 4);
        // A size of 1 means that the real one follows the type as 64 bits.
        if (size == 1 && at + 16 <= all.size()) size = (u32(at + 8) << 32) | u32(at + 12);
        // A size of 0 means that the box runs to the end of the file.
        if (size == 0) size = uint64_t(all.size() - at);
        // Less than its own header is no valid size, and 0 would keep the loop in place for ever.
        if (size < 8) break;
        out.topLevel << QString::fromLatin1(type);
        // The index is searched as raw bytes, which is enough to tell whether the box is in there.
        if (type == "moov" && all.mid(at, qsizetype(size)).contains("mvex")) out.fragmented = true;
        // A torn last box claims more than is left; it has been listed already, and the step past
        // the end stops the loop.
        at += qsizetype(size);
    }
    return out;
}

// Writes `seconds` of a recording (black then white halfway, with a tone)
// and, when `finish` is false, leaves the way a killed process does.
void writeRecording(const QString &path, int seconds, bool finish)
{
    // This runs in a forked child, where a failed test assertion would not reach the parent.
    // abort() ends it with SIGABRT, which is neither the clean exit nor the SIGKILL the parent
    // looks for.
    auto writer = Mp4Writer::create(smallrecording::settings(path, true));
    if (!writer) std::abort();
    QImage frame(320, 240, QImage::Format_ARGB32_Premultiplied);
    std::vector<float> tone;
    for (int i = 0; i < seconds * 30; ++i) {
        smallrecording::toneFor(tone, i, 0.5f);
        // For 6 s that is 180 pictures, white from number 90 on.
        frame.fill(i < seconds * 15 ? Qt::black : Qt::white);
        if (!(*writer)->writeVideo(frame, i * 33'333LL)) std::abort();
        if (!(*writer)->writeAudio(tone.data(), smallrecording::kSamplesPerPicture)) std::abort();
    }
    // A finished recording returns and the child exits with 0. Otherwise SIGKILL, which can't be
    // caught, ends the process with the writer still open: no destructor runs and nothing more is
    // written.
    if (finish) {
        if (!(*writer)->finish() || !(*writer)->indexFirst()) std::abort();
        return;
    }
    ::raise(SIGKILL);
}

// The recording written by a child process, which ends killed when
// `finish` is false; the child's wait status, none if it could not be run.
std::optional<int> writeInChild(const QString &path, int seconds, bool finish)
{
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        // The child must leave by _exit() afterwards: returning would run the remaining tests a
        // second time in it, and exit() would flush output buffers copied from the parent.
        writeRecording(path, seconds, finish);
        ::_exit(0);
    }
    int status = 0;
    // Waits for the child to end, so the file no longer changes once this function returns.
    if (::waitpid(child, &status, 0) != child) return std::nullopt;
    return status;
}

TEST(Mp4Writer, AKilledRecordingPlaysUpToItsLastFragmentAndAFinishedOneHasItsIndexFirst)
{
    QTemporaryDir dir;
    // The killed recording comes first, so in the second round the folder must hold exactly two
    // files, and a third would be a leftover copy.
    for (bool finish : {false, true}) {
        const QString path = dir.filePath(finish ? QStringLiteral("finished.mp4") : QStringLiteral("killed.mp4"));
        const auto status = writeInChild(path, 6, finish);
        ASSERT_TRUE(status) << "the writing process did not run";
        if (finish) {
            ASSERT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
        } else {
            ASSERT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL);
        }

        const BoxLayout layout = boxLayout(path);
        EXPECT_EQ(layout.fragmented, !finish) << layout.topLevel.join(' ').toStdString();
        if (finish) {
            ASSERT_TRUE(layout.topLevel.contains("moov") && layout.topLevel.contains("mdat"));
            EXPECT_LT(layout.topLevel.indexOf("moov"), layout.topLevel.indexOf("mdat")) << "index first";
            EXPECT_FALSE(layout.topLevel.contains("moof"));
            EXPECT_EQ(dir.path(), QFileInfo(path).path());
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no copy left behind";
        }

        const ProbedMedia m = probeMedia(path);
        ASSERT_TRUE(m.opened);
        ASSERT_TRUE(m.video() && m.audioStream());
        // A killed process loses the fragment it was filling and what the
        // encoder still held: about a second.
        if (finish) {
            EXPECT_EQ(m.frameBrightness.size(), 180u);
        } else {
            // 120 of the 180 pictures allows for two seconds lost, twice what is expected.
            EXPECT_GE(m.frameBrightness.size(), 120u);
            EXPECT_LE(m.frameBrightness.size(), 180u);
        }
        EXPECT_LT(m.frameBrightness.front(), 40);
        // Picture 100 is past the change to white at 90 and within the 120 that even a killed
        // recording must keep.
        EXPECT_GT(m.frameBrightness.at(100), 200);
        EXPECT_NEAR(zeroCrossingFrequency(m, 1.0, 4.0), 440, 5);
    }
}

TEST(Mp4Writer, ACutOffRecordingIsFinishedFromItsWholeFragmentsWithItsIndexFirst)
{
    QTemporaryDir dir;
    const QString killed = dir.filePath(QStringLiteral("killed.mp4"));
    ASSERT_TRUE(writeInChild(killed, 6, false)) << "the writing process did not run";
    ASSERT_TRUE(Mp4Writer::isFragmented(killed));
    const ProbedMedia before = probeMedia(killed);
    ASSERT_TRUE(before.opened && before.audioStream());
    QFile source(killed);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    // Only the lowest byte of the first box's four-byte size is read, which is enough while that
    // box is shorter than 256 bytes.
    const qsizetype ftypSize = qsizetype(uint8_t(bytes[3]));
    const qsizetype lastFragment = bytes.lastIndexOf("moof") - 4;
    // Also fails when no fragment was found, as the search then gives -1 and the offset is
    // negative.
    ASSERT_GT(lastFragment, ftypSize);

    struct Case {
        const char *name;
        QByteArray content;
        bool finishes;
    };
    // The first two still have an index and at least one whole fragment to build from. The third
    // ends right after the first box, before any index, and the last has no boxes at all.
    const Case cases[] = {
        {"as the kill left it", bytes, true},
        // A process that died while writing a fragment leaves half of it.
        {"last fragment half written", bytes.left((lastFragment + bytes.size()) / 2), true},
        {"killed before its first fragment", bytes.left(ftypSize), false},
        {"not a movie", QByteArray("not a movie at all"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("case.mp4"));
        QFile::remove(path);
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.content);
        out.close();

        const auto finished = Mp4Writer::finishCutOff(path);
        ASSERT_EQ(finished.has_value(), c.finishes);
        // Holds for the cases that fail too: what they contain has no fragmented index to begin
        // with.
        EXPECT_FALSE(Mp4Writer::isFragmented(path));
        // Hidden files are listed as well, so a temporary copy with a leading dot would show. The
        // comparison relies on the list being sorted by name, as QDir does by default.
        const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(left, (QStringList{"case.mp4", "killed.mp4"})) << "no copy left behind";
        if (!c.finishes) {
            QFile kept(path);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), c.content) << "a file that can't be finished stays as it was";
            continue;
        }
        const BoxLayout layout = boxLayout(path);
        ASSERT_TRUE(layout.topLevel.contains("moov") && layout.topLevel.contains("mdat"));
        EXPECT_LT(layout.topLevel.indexOf("moov"), layout.topLevel.indexOf("mdat")) << "index first";
        EXPECT_FALSE(layout.topLevel.contains("moof"));
        const ProbedMedia after = probeMedia(path);
        ASSERT_TRUE(after.opened && after.video() && after.audioStream());
        EXPECT_TRUE(hasRecordedVideo(path));
        // Equal size picks out the case that was not cut, which must lose nothing.
        if (c.content.size() == bytes.size()) {
            EXPECT_EQ(after.frameBrightness.size(), before.frameBrightness.size()) << "every recorded frame is kept";
            EXPECT_NEAR(double(after.audio.size()), double(before.audio.size()), 2048);
        } else {
            // Only the torn fragment (a second at most) is lost.
            EXPECT_LE(after.frameBrightness.size(), before.frameBrightness.size());
            // A second is 30 pictures, with one to spare: of 150 before, 119 are enough and 118
            // are too few.
            EXPECT_GE(after.frameBrightness.size() + 31, before.frameBrightness.size());
            // The sum must shrink, so the torn fragment has to cost pictures or sound, whichever
            // it held.
            EXPECT_LT(after.audio.size() + after.frameBrightness.size(),
                      before.audio.size() + before.frameBrightness.size());
            EXPECT_GT(double(after.audio.size()), double(before.audio.size()) - 48000 * 1.1);
        }
        EXPECT_NEAR(after.durationSeconds, double(after.frameBrightness.size()) / 30.0, 0.2);
        EXPECT_GT(after.frameBrightness.at(100), 200);
        EXPECT_NEAR(zeroCrossingFrequency(after, 1.0, 3.0), 440, 5);
    }
}

TEST(Mp4Writer, WritesH264AndAacThatDecodeBack)
{
    QTemporaryDir dir;
    for (bool withAudio : {true, false}) {
        const Mp4WriterSettings s = smallrecording::settings(dir.filePath(withAudio ? QStringLiteral("av.mp4") : QStringLiteral("v.mp4")), withAudio);
        auto writer = Mp4Writer::create(s);
        ASSERT_TRUE(writer) << captureErrorMessage(writer.error()).toStdString();
        QImage frame(333, 250, QImage::Format_ARGB32_Premultiplied);  // scaled to the output size
        std::vector<float> tone(48000 * 2);
        // Both channels get the same sample. 440 whole cycles fit into the second, so writing the
        // buffer twice in a row gives one unbroken tone.
        for (int i = 0; i < 48000; ++i) tone[2 * i] = tone[2 * i + 1] = 0.5f * std::sin(2 * M_PI * 440 * i / 48000.0);
        // All the pictures go in before any sound: the writer has to cope with one stream running
        // two seconds ahead of the other.
        for (int i = 0; i < 60; ++i) {
            frame.fill(i < 30 ? Qt::black : Qt::white);
            ASSERT_TRUE((*writer)->writeVideo(frame, i * 33'333));
        }
        if (withAudio) {
            ASSERT_TRUE((*writer)->writeAudio(tone.data(), 48000));
            ASSERT_TRUE((*writer)->writeAudio(tone.data(), 48000));
        } else {
            // A writer set up without sound refuses it, and the refusal is no lasting failure, as
            // finish() must still succeed.
            EXPECT_FALSE((*writer)->writeAudio(tone.data(), 480));
        }
        ASSERT_TRUE((*writer)->finish());

        const ProbedMedia m = probeMedia(s.path);
        ASSERT_TRUE(m.opened);
        ASSERT_EQ(m.streams.size(), withAudio ? 2u : 1u);
        ASSERT_TRUE(m.video());
        EXPECT_EQ(m.video()->codec, QStringLiteral("h264"));
        EXPECT_EQ(m.video()->width, 320);
        EXPECT_EQ(m.video()->height, 240);
        EXPECT_EQ(m.frameBrightness.size(), 60u);
        EXPECT_LT(m.frameBrightness.front(), 40);
        EXPECT_GT(m.frameBrightness.back(), 200);
        EXPECT_TRUE(hasRecordedVideo(s.path));
        if (withAudio) {
            EXPECT_EQ(m.audioStream()->codec, QStringLiteral("aac"));
            EXPECT_EQ(m.audioStream()->sampleRate, 48000);
            EXPECT_EQ(m.audioStream()->channels, 2);
            EXPECT_NEAR(zeroCrossingFrequency(m, 0.5, 1.5), 440, 5);
        }
    }
}

// A recording's closing picture can follow the one before it after a gap
// (a busy machine skipped frames), and its sound can run a little past it:
// the video plays until the last picture has stood for one frame, as the
// recording says, however the file spaces its pictures for decoding.
TEST(Mp4Writer, TheLastPictureLastsOneFrame)
{
    QTemporaryDir dir;
    for (bool withAudio : {false, true}) {
        SCOPED_TRACE(withAudio ? "with sound running past it" : "after a gap");
        const Mp4WriterSettings s = smallrecording::settings(dir.filePath(withAudio ? QStringLiteral("sound.mp4") : QStringLiteral("gap.mp4")), withAudio);
        auto writer = Mp4Writer::create(s);
        ASSERT_TRUE(writer);
        QImage frame(320, 240, QImage::Format_ARGB32_Premultiplied);
        // Ten pictures in a row, then nothing in slots 10 to 14, then the closing one: 11 in all.
        for (int slot : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 15}) {
            frame.fill(QColor::fromHsv(slot * 20, 200, 200));
            // Multiplied before dividing, so rounding doesn't add up: slot 15 lands on 500,000 µs
            // exactly, where 15 × 33,333 would give 499,995.
            ASSERT_TRUE((*writer)->writeVideo(frame, slot * 1'000'000LL / 30));
        }
        if (withAudio) {
            // The pictures end at 16/30 s, about 0.533 s, so this sound runs some 0.067 s past
            // them.
            const std::vector<float> sound(size_t(48000 * 0.6) * 2, 0.1f);  // 0.6 s
            ASSERT_TRUE((*writer)->writeAudio(sound.data(), int(sound.size() / 2)));
        }
        ASSERT_TRUE((*writer)->finish());
        const ProbedMedia m = probeMedia(s.path);
        ASSERT_EQ(m.frameTimes.size(), 11u);
        EXPECT_NEAR(m.frameTimes.back(), 15.0 / 30, 0.001);
        const auto seconds = Mp4Writer::videoSeconds(s.path);
        ASSERT_TRUE(seconds);
        // The last picture starts at 15/30 s and stands for one frame. Counting pictures would
        // give 11/30 s, and taking the sound's end 0.6 s.
        EXPECT_NEAR(*seconds, 16.0 / 30, 0.001);
    }
}

TEST(Mp4Writer, UnwritableFolderIsAMediaError)
{
    Mp4WriterSettings s;
    // No user, not even root, can make a folder under /proc, so this fails whatever rights the
    // tests run with.
    s.path = QStringLiteral("/proc/vellumark-no-such/x.mp4");
    s.width = 64;
    s.height = 64;
    s.bitRate = 10000;
    auto writer = Mp4Writer::create(s);
    ASSERT_FALSE(writer);
    ASSERT_TRUE(std::holds_alternative<SystemError>(writer.error()));
    // Only the start is compared: what follows the bracket is left open, as it may differ between
    // systems.
    EXPECT_TRUE(captureErrorMessage(writer.error()).startsWith(QStringLiteral("Could not finish the recording file (")));
    EXPECT_FALSE(hasRecordedVideo(s.path));
}

}  // namespace
