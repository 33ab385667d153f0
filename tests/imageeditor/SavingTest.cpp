/*
 * Covers what happens to an edited picture when it leaves the editor: the name chosen for a copy,
 * the replacement of the original file and the clipboard item. The file tests work on real files
 * in a temporary folder and look at the folder afterwards, so leftovers count as failures too. A
 * save that fails must leave the original as it was, whether the picture could not be encoded or
 * the folder could not be written.
 */
#include "EditorTestSupport.h"
#include "common/TestNamespaces.h"
#include "imageeditor/ImageEditorSaving.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// One fixed day serves the naming test; the expected names carry only the time, so 14:05:09
// becomes 140509.
QDateTime at(int h, int m, int s) { return QDateTime(QDate(2026, 3, 5), QTime(h, m, s)); }

// Returns the permission bits together with setuid, setgid and sticky; the mask drops the file
// type that st_mode also carries.
mode_t modeOf(const QString &path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

// Hidden files are listed as well, so a temporary file left behind under a dot name would show up
// in the comparisons.
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// A file that cannot be decoded gives a null image, which then fails the caller's comparison.
QImage decoded(const QString &path)
{
    QImageReader reader(path);
    return reader.read();
}

}  // namespace

TEST(ImageEditorSaving, CopyNamesKeepTheStemLiterallyAndNeverGrow)
{
    QTemporaryDir dir;
    const auto in = [&](const char *name) { return dir.filePath(QString::fromUtf8(name)); };
    const struct {
        const char *source;
        QDateTime moment;
        const char *expected;
    } cases[] = {
        {"Shot.png", at(14, 5, 9), "Shot-edited-140509.png"},
        {"Shot-edited-140509.png", at(14, 7, 0), "Shot-edited-140700.png"},
        {"Photo.JPG", at(9, 0, 1), "Photo-edited-090001.jpeg"},
        {"scan.tif", at(9, 0, 1), "scan-edited-090001.tiff"},
        {"{dd} notes.png", at(14, 5, 9), "{dd} notes-edited-140509.png"},
        {"Holiday.heic", at(8, 30, 0), "Holiday-edited-083000.png"},
        {"README", at(8, 30, 0), "README-edited-083000.png"},
    };
    // An earlier "-edited-" ending is replaced, not extended; JPG and tif turn into jpeg and tiff,
    // while heic and a missing extension turn into png. The folder is still empty here, so no name
    // is taken.
    for (const auto &c : cases)
        EXPECT_EQ(ImageEditorSaving::saveCopy(in(c.source), c.moment), in(c.expected)) << c.source;

    // A taken name moves on to "-2".
    QFile(in("Shot-edited-140509.png")).open(QIODevice::WriteOnly);
    EXPECT_EQ(ImageEditorSaving::saveCopy(in("Shot.png"), at(14, 5, 9)), in("Shot-edited-140509-2.png"));
    // Starting from the copy itself, the old ending comes off first, which leads to the same taken
    // name and so to "-2" again.
    EXPECT_EQ(ImageEditorSaving::saveCopy(in("Shot-edited-140509.png"), at(14, 5, 9)), in("Shot-edited-140509-2.png"));
}

TEST(ImageEditorSaving, OverwriteReplacesThroughARenameKeepingTheFileMode)
{
    QTemporaryDir dir;
    const QString shot = dir.filePath(QStringLiteral("Shot.png"));
    ASSERT_TRUE(patternImage(30, 20).save(shot));
    // 0600 is narrower than what a new file usually gets, so a replacement that did not carry the
    // mode over would be noticed.
    ASSERT_EQ(::chmod(QFile::encodeName(shot).constData(), 0600), 0);
    struct stat before {};
    ::stat(QFile::encodeName(shot).constData(), &before);

    const QImage edited = patternImage(50, 40);
    ASSERT_TRUE(ImageEditorSaving::overwrite(edited, shot));
    // QImage equality includes the pixel format, and the decoder picks its own, hence the
    // conversion.
    EXPECT_EQ(decoded(shot).convertToFormat(QImage::Format_ARGB32_Premultiplied), edited);
    EXPECT_EQ(modeOf(shot), mode_t(0600));
    struct stat after {};
    ::stat(QFile::encodeName(shot).constData(), &after);
    EXPECT_NE(after.st_ino, before.st_ino);  // a new file renamed into place
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("Shot.png")});

    // Formats follow the extension: a JPEG stays JPEG.
    const QString jpeg = dir.filePath(QStringLiteral("Photo.jpg"));
    ASSERT_TRUE(ImageEditorSaving::overwrite(edited, jpeg));
    QImageReader reader(jpeg);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));

    // A file deleted meanwhile is written anew.
    QFile::remove(shot);
    ASSERT_TRUE(ImageEditorSaving::overwrite(edited, shot));
    EXPECT_EQ(decoded(shot).size(), QSize(50, 40));
}

TEST(ImageEditorSaving, AFailedSaveLeavesTheOriginalAndNoTemporaryFile)
{
    // Mode bits do not hold back a privileged user such as root, so the test first makes sure that
    // they have an effect here.
    ASSERT_TRUE(testnamespaces::permissionsBite()) << testnamespaces::unavailableReason().toStdString();
    QTemporaryDir dir;
    const QString shot = dir.filePath(QStringLiteral("Shot.png"));
    ASSERT_TRUE(patternImage(30, 20).save(shot));
    QFile original(shot);
    original.open(QIODevice::ReadOnly);
    const QByteArray bytes = original.readAll();
    original.close();
    // Without write permission on the folder, nothing can be created in it or renamed over the
    // original, so the save has to fail.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0500), 0);
    // The outcome is stored and the folder's mode restored before anything is asserted, so that
    // the folder can be removed even when a check fails.
    const auto result = ImageEditorSaving::overwrite(patternImage(50, 40), shot);
    ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
    EXPECT_FALSE(result);
    QFile after(shot);
    after.open(QIODevice::ReadOnly);
    EXPECT_EQ(after.readAll(), bytes);
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("Shot.png")});
}

TEST(ImageEditorSaving, AnEmptyImageIsAnEncodingFailureThatTouchesNothing)
{
    QTemporaryDir dir;
    const QString shot = dir.filePath(QStringLiteral("Shot.png"));
    ASSERT_TRUE(patternImage(30, 20).save(shot));
    const auto result = ImageEditorSaving::overwrite(QImage(), shot);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), ImageEditorSaving::SaveError::encodeFailed);
    EXPECT_EQ(decoded(shot).size(), QSize(30, 20));
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("Shot.png")});
}

TEST(ImageEditorSaving, CopyPutsOneItemWithPngAndTiffThatDecodeBack)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    const QImage image = patternImage(40, 30);
    ASSERT_TRUE(ImageEditorSaving::copyToClipboard(image, clipboard));
    const QMimeData *item = clipboard->mimeData();
    ASSERT_TRUE(item);
    for (const char *type : {"image/png", "image/tiff"}) {
        ASSERT_TRUE(item->hasFormat(QString::fromLatin1(type))) << type;
        QByteArray bytes = item->data(QString::fromLatin1(type));
        // The buffer only refers to the bytes, so they have to outlive the reader.
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer);
        EXPECT_EQ(reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied), image) << type;
    }
    EXPECT_FALSE(ImageEditorSaving::copyToClipboard(QImage(), clipboard));
}
