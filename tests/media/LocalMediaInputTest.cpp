#include "MediaFixtures.h"
#include "media/LocalMediaInput.h"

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
