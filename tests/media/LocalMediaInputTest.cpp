#include "MediaFixtures.h"
#include "media/ClipExporter.h"
#include "modules/media/clips/LocalMediaInput.h"
#include "modules/media/clips/VideoFrameDecoder.h"
#include "modules/media/common/LocalMediaFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

// Media from outside is read locally and as a plain file only: a playlist
// dressed as a movie, a FIFO or a folder is refused without reading on.
TEST(LocalMediaInput, OpensMoviesAndRefusesEverythingElse)
{
    QTemporaryDir dir;
    const QString movie = dir.filePath(QStringLiteral("real.mp4"));
    ASSERT_TRUE(fixtures::colourMovie(movie, QStringLiteral("blue"), QStringLiteral("64x64"), 0.5));
    EXPECT_TRUE(LocalMediaInput::open(movie));

    const QString playlist = dir.filePath(QStringLiteral("playlist.mp4"));
    {
        QFile f(playlist);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nreal.mp4\n#EXTINF:1,\nhttp://127.0.0.1:9/x.ts\n"
                "#EXT-X-ENDLIST\n");
    }
    const QString concat = dir.filePath(QStringLiteral("list.mov"));
    {
        QFile f(concat);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("ffconcat version 1.0\nfile real.mp4\n");
    }
    const QString fifo = dir.filePath(QStringLiteral("pipe.mp4"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    const std::pair<QString, LocalMediaInput::Error> refused[] = {
        {playlist, LocalMediaInput::Error::notMedia},
        {concat, LocalMediaInput::Error::notMedia},
        {fifo, LocalMediaInput::Error::notAFile},
        {dir.path(), LocalMediaInput::Error::notAFile},
        {dir.filePath(QStringLiteral("missing.mp4")), LocalMediaInput::Error::unreadable},
    };
    for (const auto &[path, error] : refused) {
        const auto opened = LocalMediaInput::open(path);
        ASSERT_FALSE(opened) << path.toStdString();
        EXPECT_EQ(opened.error(), error) << path.toStdString();
    }
}

// A small file may declare a huge picture: it is refused from its header,
// before any of it is decoded, on every road that reads movies (the readers
// the exports use included); a picture at the cap still plays.
TEST(LocalMediaInput, PicturesAboveThePixelCapAreRefusedBeforeDecoding)
{
    QTemporaryDir dir;
    const struct {
        const char *name;
        QSize picture;
        QSize declared;  // by the container, when it differs from the stream's own
        bool refused;
    } cases[] = {
        {"huge.mp4", {16000, 16000}, {}, true},
        {"wide.mp4", {8194, 16}, {}, true},
        {"tall.mp4", {16, 8194}, {}, true},
        {"lying.mp4", {16000, 16000}, {64, 48}, true},  // only the stream tells
        {"atTheCap.mp4", {8192, 16}, {}, false},
    };
    for (const auto &c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(fixtures::greyH264Movie(path, c.picture, 2, c.declared)) << c.name;
        const auto file = LocalMediaFile::open(path);
        const auto input = LocalMediaInput::open(path);
        const auto reader = VideoFrameDecoder::open(path);
        if (c.refused) {
            ASSERT_FALSE(file) << c.name;
            EXPECT_EQ(file.error(), LocalMediaFile::Error::tooLarge) << c.name;
            EXPECT_EQ(localMediaErrorText(file.error()), "Its picture is larger than 8192 × 8192 pixels.");
            ASSERT_FALSE(input) << c.name;
            EXPECT_EQ(input.error(), LocalMediaInput::Error::tooLarge) << c.name;
            ASSERT_FALSE(reader) << c.name;
            EXPECT_EQ(reader.error(), LocalMediaInput::Error::tooLarge) << c.name;
            continue;
        }
        ASSERT_TRUE(file && input && reader) << c.name;
        // The fixture is a real movie: its grey picture decodes.
        AVFrame *frame = (*reader)->next();
        ASSERT_TRUE(frame) << c.name;
        const QImage picture = (*reader)->image(frame);
        ASSERT_EQ(picture.size(), c.picture) << c.name;
        const QRgb middle = picture.pixel(c.picture.width() / 2, c.picture.height() / 2);
        EXPECT_NEAR(qGray(middle), 128, 12) << c.name;
    }
    EXPECT_FALSE(exceedsMediaPixelCap(QSize(kMaxMediaPixelSide, kMaxMediaPixelSide)));
    EXPECT_TRUE(exceedsMediaPixelCap(QSize(kMaxMediaPixelSide + 1, 1)));
    EXPECT_TRUE(exceedsMediaPixelCap(QSize(1, kMaxMediaPixelSide + 1)));
}

// Exports read their source through the same reader: the huge movie gives
// an error and no file, never gigabytes.
TEST(LocalMediaInput, ExportsOfAMovieAboveTheCapFailWithoutWritingAnything)
{
    QTemporaryDir dir;
    const QString huge = dir.filePath(QStringLiteral("huge.mp4"));
    ASSERT_TRUE(fixtures::greyH264Movie(huge, {16000, 16000}, 2));
    const QDir out(dir.filePath(QStringLiteral("out")));
    ASSERT_TRUE(QDir().mkpath(out.path()));
    for (const ClipExportFormat format : {ClipExportFormat::mp4, ClipExportFormat::gif}) {
        ClipExportRequest request;
        request.source = huge;
        request.destination = out.filePath(format == ClipExportFormat::gif ? "huge.gif" : "huge-edited.mp4");
        request.project = ClipProject::make(huge, 30, 2.0 / 30);
        request.format = format;
        const auto exported = format == ClipExportFormat::gif ? ClipExporter::exportGIF(request)
                                                              : ClipExporter::exportVideo(request);
        EXPECT_FALSE(exported);
        EXPECT_EQ(out.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }
}
