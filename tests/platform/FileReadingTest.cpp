/*
 * Checks that file reads and media opens accept plain files and turn the rest away with the right
 * error. Small helpers build the fixtures in a temporary directory: raw bytes, FFmpeg videos,
 * FIFOs and links to a device. Opens that could block on a FIFO go through a worker with a time
 * limit, so a regression shows as a failure and not as a hung run. The playlist test looks at side
 * effects as well as the result: the access time of a local segment and connections to a local
 * server.
 */
#include "shared/FileOps.h"
#include "modules/media/common/LocalMediaFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // QFile buffers the write; its destructor flushes and closes at the end of this function, so
    // the bytes are in place before a caller reads the path.
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A one-second H.264 video made by the ffmpeg tool.
void writeVideo(const QString &path)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1",
                                            "-c:v", "libx264", "-pix_fmt", "yuv420p", path});
    ASSERT_TRUE(ffmpeg.waitForFinished(30000));
    ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
}

// The file's last access, set well before its last change so that any read
// moves it forward (relatime updates an access older than the change).
void backdateAccess(const QString &path)
{
    // UTIME_NOW in the nanosecond field makes the kernel use the current time and ignore the
    // seconds, so only the access time is put into the past.
    struct timespec times[2] = {{946684800, 0}, {0, UTIME_NOW}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// Runs `read` on a worker. A read that waits for a writer fails the test
// instead of hanging it; the pipe is then opened for writing, which lets the
// read go on.
template <typename Read>
std::invoke_result_t<Read> readWithoutWaiting(Read read, const QString &pipe)
{
    auto pending = std::async(std::launch::async, std::move(read));
    // The time limit has to come before get(), which would itself block for as long as the read
    // does, as would the destructor of a future from std::async.
    if (pending.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "the read waited for a writer";
        // With O_NONBLOCK this open fails at once when nobody has the FIFO open for reading,
        // instead of waiting in turn. When it succeeds, a reader blocked in open() continues, and
        // the close gives it end of file.
        const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    }
    return pending.get();
}

// Whole seconds are enough here, because backdateAccess leaves a gap far larger than one second.
qint64 accessTime(const QString &path)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    return st.st_atim.tv_sec;
}

TEST(RegularFileReading, OnlyRegularFilesWithinTheLimitAreRead)
{
    QTemporaryDir tmp;
    writeBytes(tmp.filePath("record.json"), "{\"a\":1}");
    writeBytes(tmp.filePath("big.json"), QByteArray(2048, 'x'));
    ASSERT_EQ(::mkfifo(QFile::encodeName(tmp.filePath("pipe.json")).constData(), 0600), 0);
    // A device that never ends: reading it to the end would not return, so it has to be refused by
    // its type.
    ASSERT_TRUE(QFile::link("/dev/zero", tmp.filePath("zero.json")));
    ASSERT_TRUE(QFile::link(tmp.filePath("record.json"), tmp.filePath("linked.json")));
    QDir().mkpath(tmp.filePath("folder.json"));

    // The link itself is judged before its target: zero.json gives link when links are not
    // followed, and notRegular when they are.
    const struct {
        const char *name;
        bool followLink;
        std::optional<FileError> error;
    } cases[] = {
        {"record.json", false, std::nullopt},
        {"linked.json", true, std::nullopt},   // the user's file may be a link
        {"linked.json", false, FileError::link},  // our own record never is
        {"pipe.json", true, FileError::notRegular},
        {"zero.json", true, FileError::notRegular},
        {"zero.json", false, FileError::link},
        {"folder.json", true, FileError::notRegular},
        {"big.json", true, FileError::tooLarge},
        {"missing.json", true, FileError::notFound},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The 1024-byte limit lets the 7-byte record through and stops the 2048-byte file.
        const auto read = readWithoutWaiting(
            [&] { return fileops::readRegularFile(tmp.filePath(c.name), {.maxBytes = 1024, .followLink = c.followLink}); },
            tmp.filePath("pipe.json"));
        if (c.error) {
            ASSERT_FALSE(read) << c.name;
            EXPECT_EQ(read.error(), *c.error) << c.name;
        } else {
            ASSERT_TRUE(read) << c.name;
            EXPECT_EQ(*read, "{\"a\":1}");
        }
    }
}

TEST(LocalMediaFile, OpensAVideoAndRefusesWhatIsNone)
{
    QTemporaryDir tmp;
    writeVideo(tmp.filePath("clip.mp4"));
    writeBytes(tmp.filePath("empty.mp4"), {});
    writeBytes(tmp.filePath("text.mp4"), "not a video at all");
    ASSERT_EQ(::mkfifo(QFile::encodeName(tmp.filePath("pipe.mp4")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", tmp.filePath("zero.mp4")));

    auto clip = LocalMediaFile::open(tmp.filePath("clip.mp4"));
    ASSERT_TRUE(clip);
    ASSERT_GE(clip->format()->nb_streams, 1u);
    EXPECT_EQ(clip->format()->streams[0]->codecpar->codec_type, AVMEDIA_TYPE_VIDEO);
    // The container's duration is in units of 1/AV_TIME_BASE second, so 1,000,000 divided by
    // AV_TIME_BASE is 1.0; 0.85 to 1.15 passes.
    EXPECT_NEAR(double(clip->format()->duration) / AV_TIME_BASE, 1.0, 0.15);
    // Packets come from the file itself.
    AVPacket *packet = av_packet_alloc();
    EXPECT_GE(av_read_frame(clip->format(), packet), 0);
    av_packet_free(&packet);

    // Regular files without usable media are undecodable, while a FIFO or a device is unreadable
    // whatever it would deliver.
    const struct {
        const char *name;
        LocalMediaFile::Error error;
    } cases[] = {
        {"empty.mp4", LocalMediaFile::Error::undecodable},
        {"text.mp4", LocalMediaFile::Error::undecodable},
        {"pipe.mp4", LocalMediaFile::Error::unreadable},
        {"zero.mp4", LocalMediaFile::Error::unreadable},
        {"missing.mp4", LocalMediaFile::Error::notFound},
    };
    for (const auto &c : cases) {
        const auto opened =
            readWithoutWaiting([&] { return LocalMediaFile::open(tmp.filePath(c.name)); }, tmp.filePath("pipe.mp4"));
        ASSERT_FALSE(opened) << c.name;
        EXPECT_EQ(opened.error(), c.error) << c.name;
    }
}

TEST(LocalMediaFile, APlaylistReachesNeitherLocalFilesNorTheNetwork)
{
    QTemporaryDir tmp;
    QTcpServer server;
    // No port is given, so the system picks a free one; the server must listen before the
    // playlists below are built from serverPort().
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    // A real video as the local segment, so that a reader that follows the
    // playlist would succeed and show.
    const QString secret = tmp.filePath("secret.ts");
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1",
                                            "-c:v", "mpeg2video", "-f", "mpegts", secret});
    ASSERT_TRUE(ffmpeg.waitForFinished(30000));
    ASSERT_EQ(ffmpeg.exitCode(), 0);
    // This must follow the FFmpeg run, which writes the file, and come before the reference time
    // is taken.
    backdateAccess(secret);
    const qint64 before = accessTime(secret);

    const QByteArray localList = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nfile://" + QFile::encodeName(secret) +
                                 "\n#EXT-X-ENDLIST\n";
    const QByteArray remoteList = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nhttp://127.0.0.1:" +
                                  QByteArray::number(server.serverPort()) + "/segment.ts\n#EXT-X-ENDLIST\n";
    const QByteArray nested = "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nhttp://127.0.0.1:" +
                              QByteArray::number(server.serverPort()) + "/index.m3u8\n";
    const QByteArray concat = "ffconcat version 1.0\nfile '" + QFile::encodeName(secret) + "'\n";
    // Three of the playlists carry an .mp4 name, so their content and not their extension gives
    // them away.
    for (const auto &[name, text] : {std::pair{"local.mp4", localList}, std::pair{"remote.mp4", remoteList},
                                     std::pair{"nested.mp4", nested}, std::pair{"list.ffconcat", concat}}) {
        writeBytes(tmp.filePath(name), text);
        const auto opened = LocalMediaFile::open(tmp.filePath(name));
        EXPECT_FALSE(opened) << name;
    }
    // A negative wait: a reader that followed the list would have connected.
    EXPECT_FALSE(server.waitForNewConnection(200));
    // A refused open alone would not show that the segment was left unread; an unchanged access
    // time is the evidence for that.
    EXPECT_EQ(accessTime(secret), before);
}

}  // namespace
