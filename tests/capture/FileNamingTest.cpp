/*
 * Follows a capture's file name from the pattern to the file on disk: tokens are expanded,
 * forbidden characters replaced, a free name is chosen, and the image is written as PNG. The pure
 * string steps are checked with tables, the others on real files in a QTemporaryDir that each test
 * makes for itself. saveCaptureImage is tested as the whole chain, while ImagePNGWriter and
 * fileops are also tested alone, because their rules on replacing a file differ. Failure cases
 * check the error value or the folder's contents, so that no partial file stays behind.
 */
#include "app/flows/CaptureSaving.h"
#include "capture/CaptureFolders.h"
#include "shared/FilenameTemplate.h"
#include "common/TestNamespaces.h"
#include "imageeditor/ImagePNGWriter.h"
#include "shared/FileOps.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTimeZone>
#include "common/QtPrinters.h"
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Uses the machine's own time zone, so that the clock digits passed in are the ones expected in
// the file name wherever the test runs.
QDateTime localMoment(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::systemTimeZone());
}

// Makes an empty file; WriteOnly would also empty one that exists. A failed ASSERT leaves only
// this helper, so the calling test is marked as failed but runs on.
void touch(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST(FilenameTemplate, TokenExpansion)
{
    // Every part of this moment after the year has a single digit, which shows the zero padding:
    // 9:05:03 becomes 090503. The other moment shows the 24-hour clock (15) and a two-digit year
    // that keeps its zero (05).
    const QDateTime march = localMoment(2026, 3, 7, 9, 5, 3);
    const QDateTime afternoon = localMoment(2005, 11, 30, 15, 0, 0);
    const StillTokenValues window{CaptureMode::window, 2880, 1800};
    // Without still values {Mode} falls back to "Capture" and {wxh} to nothing. {ext} comes from
    // the pattern itself: "clip{ext}.mp4" yields mp4, while "shot.{ext}" has no real extension and
    // yields png. Unknown tokens stay as typed, and case matters, so {YYYY} isn't {yyyy}.
    struct Row { QString pattern; QDateTime moment; std::optional<StillTokenValues> still; QString want; };
    const std::vector<Row> rows = {
        {kScreenshotPattern, march, window, "Vellumark-2026-03-07-090503.png"},
        {kRecordingPattern, march, std::nullopt, "Vellumark-2026-03-07-090503.mp4"},
        {"{yy}-{HH}", afternoon, std::nullopt, "05-15"},
        {"{yyyy}{MM}{dd} {mm}{ss}", afternoon, std::nullopt, "20051130 0000"},
        {"{Mode} {wxh}.png", march, window, "Capture Window 2880x1800.png"},
        {"{Mode} {wxh}.png", march, std::nullopt, "Capture .png"},
        {"{mode}-{w}-{h}", march, StillTokenValues{CaptureMode::freezeThenSelect, 3, 4}, "freezeThenSelect-3-4"},
        {"{mode}{Mode}", march, std::nullopt, "captureCapture"},
        {"a{index}b", march, window, "ab"},
        {"shot.{ext}", march, std::nullopt, "shot.png"},
        {"clip{ext}.mp4", march, std::nullopt, "clipmp4.mp4"},
        {"{other} {YYYY}", march, window, "{other} {YYYY}"},
    };
    for (const auto &r : rows) EXPECT_EQ(FilenameTemplate::expand(r.pattern, r.moment, r.still), r.want) << r.pattern.toStdString();
}

TEST(FilenameTemplate, ExtensionPaddingAndJson)
{
    struct Row { const char *pattern; const char *ext; };
    // An extension that is missing, empty, too long or not purely letters and digits gives png.
    // "tiff" is short enough, "toolong" isn't, and "M4A" keeps its case.
    const Row rows[] = {{"a.mp4", "mp4"}, {"noext", "png"}, {"ends.", "png"}, {"x.{ext}", "png"},
                        {"x.toolong", "png"}, {"x.gi-f", "png"}, {"a.b.tiff", "tiff"}, {"x.M4A", "M4A"}};
    for (const auto &r : rows) EXPECT_EQ(FilenameTemplate::fileExtension(r.pattern), r.ext) << r.pattern;

    EXPECT_EQ(FilenameTemplate::zeroPadded(std::nullopt, 2), "00");
    EXPECT_EQ(FilenameTemplate::zeroPadded(7, 3), "007");
    // The width is a minimum: longer numbers keep all their digits.
    EXPECT_EQ(FilenameTemplate::zeroPadded(12345, 2), "12345");

    const FilenameTemplate t{kScreenshotPattern};
    // This also fails if fromJson gives no value, since an empty result never equals a template.
    EXPECT_EQ(FilenameTemplate::fromJson(t.toJson()), t);
    EXPECT_FALSE(FilenameTemplate::fromJson(QJsonObject{{"other", "x"}}).has_value());
}

TEST(FilenameTemplate, SanitizedFileName)
{
    // A run of forbidden characters becomes one hyphen, so "a//::b" gives "a-b". Outer spaces go
    // before outer hyphens and aren't trimmed again, which is why " - spaced name - " keeps a
    // space at each end. The dots of "../../etc/passwd" stay, but without slashes the result is a
    // single name.
    struct Row { QString in; QString want; };
    const std::vector<Row> rows = {
        {"a/b:c", "a-b-c"},
        {"--x--", "x"},
        {"   ", "Vellumark-capture.png"},
        {"", "Vellumark-capture.png"},
        {"a\\b?c%d*e|f\"g<h>i", "a-b-c-d-e-f-g-h-i"},
        {"line\nbreak\r\ttab", "line-break-tab"},
        {" - spaced name - ", " spaced name "},
        {"a//::b", "a-b"},
        {"../../etc/passwd", "..-..-etc-passwd"},
    };
    for (const auto &r : rows) EXPECT_EQ(FilenameTemplate::sanitizedFileName(r.in), r.want) << r.in.toStdString();
}

TEST(FilenameTemplate, EditedBaseName)
{
    // Repeated "-edited-" endings are all removed, provided digits follow, so editing an edited
    // file doesn't lengthen its name. "-edited-final" and a bare "-edited-" belong to the name and
    // stay. If nothing is left, as with "-edited-123", the fallback is used.
    struct Row { std::optional<QString> source; QString want; };
    const std::vector<Row> rows = {
        {std::nullopt, "Vellumark-capture"},
        {"/p/Shot-edited-090503-edited-101010.png", "Shot"},
        {"/p/Shot-edited-final.png", "Shot-edited-final"},
        {"/p/Shot-edited-.png", "Shot-edited-"},
        {"/p/-edited-123.png", "Vellumark-capture"},
        {"/p/archive.tar.gz", "archive.tar"},
    };
    for (const auto &r : rows) EXPECT_EQ(FilenameTemplate::editedBaseName(r.source, "Vellumark-capture"), r.want);
}

TEST(UniqueFileURL, CountersBeforeTheExtension)
{
    QTemporaryDir dir;
    const QString shot = dir.filePath("shot.png");
    // uniqueFileURL only proposes a name and creates nothing: a free path comes back unchanged,
    // and the counter moves on only once touch() has made the file.
    EXPECT_EQ(uniqueFileURL(shot), shot);
    touch(shot);
    EXPECT_EQ(uniqueFileURL(shot), dir.filePath("shot-2.png"));
    touch(dir.filePath("shot-2.png"));
    EXPECT_EQ(uniqueFileURL(shot), dir.filePath("shot-3.png"));

    touch(dir.filePath("notes"));
    EXPECT_EQ(uniqueFileURL(dir.filePath("notes")), dir.filePath("notes-2"));
    touch(dir.filePath("archive.tar.gz"));
    // Only the last suffix counts as the extension, so the counter lands between "tar" and "gz".
    EXPECT_EQ(uniqueFileURL(dir.filePath("archive.tar.gz")), dir.filePath("archive.tar-2.gz"));
    // A folder of the same name counts as taken.
    QDir(dir.path()).mkdir("folder.png");
    EXPECT_EQ(uniqueFileURL(dir.filePath("folder.png")), dir.filePath("folder-2.png"));
}

TEST(UniqueFileURL, AllCountersTakenGivesUuidName)
{
    QTemporaryDir dir;
    touch(dir.filePath("x.png"));
    // Together with x.png this takes the plain name and every counter from 2 to 10000, which
    // leaves only the fallback.
    for (int n = 2; n <= 10000; ++n) touch(dir.filePath(QStringLiteral("x-%1.png").arg(n)));
    const QString got = uniqueFileURL(dir.filePath("x.png"));
    const QString name = QFileInfo(got).fileName();
    EXPECT_TRUE(name.endsWith(".png"));
    // A UUID without braces has 36 characters and ".png" has 4; the stem "x" is no longer part of
    // the name.
    EXPECT_EQ(name.size(), 36 + 4);
    // Upper-casing the name and restoring the suffix must change nothing, so the UUID's letters
    // have to be upper case.
    EXPECT_EQ(name, name.toUpper().replace(".PNG", ".png"));
}

// Colours vary with position, so a shifted, cropped or channel-swapped picture won't compare
// equal. Pixel (40, 20), for instance, has red 280 & 255 = 24, green 260 & 255 = 4 and blue 40 ^
// 20 = 60. qRgb makes every pixel opaque, so the premultiplied format loses nothing on the way
// through PNG.
QImage patternImage(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x * 7 & 255, y * 13 & 255, (x ^ y) & 255));
    return img;
}

TEST(SaveCaptureImage, NamesUniquelyAndDecodesBack)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("Pictures/Vellumark");  // created on demand
    const QDateTime moment = localMoment(2026, 3, 7, 9, 5, 3);
    const QImage image = patternImage(64, 48);
    const FilenameTemplate pattern{kScreenshotPattern};
    const StillTokenValues still{CaptureMode::fullscreen, 64, 48};

    auto first = saveCaptureImage(image, folder, pattern, moment, still);
    // The same moment and values expand to the same name, so only the counter can keep the second
    // file from colliding with the first.
    auto second = saveCaptureImage(image, folder, pattern, moment, still);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(QFileInfo(*first).fileName(), "Vellumark-2026-03-07-090503.png");
    EXPECT_EQ(QFileInfo(*second).fileName(), "Vellumark-2026-03-07-090503-2.png");

    QImage back(*first);
    ASSERT_FALSE(back.isNull());
    // QImage comparison also looks at the format, and the PNG reader picks its own, hence the
    // conversion first.
    EXPECT_EQ(back.convertToFormat(QImage::Format_ARGB32_Premultiplied), image);
    // Only the two files: no temporary file is left beside them.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST(SaveCaptureImage, UnwritableFolderIsSaveFailedAndLeavesNothing)
{
    // Root may write despite the folder's mode, and then the save would succeed. The test fails
    // here with a reason instead of giving a misleading result further down.
    ASSERT_TRUE(testnamespaces::permissionsBite()) << testnamespaces::unavailableReason().toStdString();
    QTemporaryDir dir;
    const QString folder = dir.filePath("locked");
    QDir(dir.path()).mkdir("locked");
    ::chmod(QFile::encodeName(folder).constData(), 0500);
    auto result = saveCaptureImage(patternImage(8, 8), folder, {kScreenshotPattern}, QDateTime::currentDateTime(), std::nullopt);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    // The checks wait until the mode is back to 0700: a failed ASSERT returns at once, and
    // QTemporaryDir couldn't delete files from a folder it may not write to.
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), StillCaptureError::saveFailed);
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(SaveCaptureImage, FileBlockingTheFolderIsSaveFailed)
{
    QTemporaryDir dir;
    // A regular file stands where a parent folder is needed, so creating "blocker/sub" fails
    // whatever rights the user has.
    touch(dir.filePath("blocker"));
    auto result = saveCaptureImage(patternImage(8, 8), dir.filePath("blocker/sub"), {kScreenshotPattern},
                                   QDateTime::currentDateTime(), std::nullopt);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), StillCaptureError::saveFailed);
}

TEST(ImagePNGWriter, WriteDataAndSize)
{
    QTemporaryDir dir;
    const QImage image = patternImage(20, 10);
    EXPECT_EQ(ImagePNGWriter::pixelSize(image), QSizeF(20, 10));
    auto bytes = ImagePNGWriter::pngData(image);
    ASSERT_TRUE(bytes);
    // These are the first four bytes of the PNG signature. The hex escape ends before "P", which
    // isn't a hex digit.
    EXPECT_TRUE(bytes->startsWith("\x89PNG"));
    EXPECT_EQ(ImagePNGWriter::pngData(QImage()).error(), ImagePNGWriter::WriteError::encodeFailed);

    // The writer doesn't create missing folders; saveCaptureImage does.
    EXPECT_EQ(ImagePNGWriter::write(image, dir.filePath("missing/x.png")).error(), ImagePNGWriter::WriteError::writeFailed);
    const QString path = dir.filePath("x.png");
    // The two images differ in size, so the 20x10 read back proves that the second write took the
    // first one's place.
    ASSERT_TRUE(ImagePNGWriter::write(patternImage(4, 4), path));
    ASSERT_TRUE(ImagePNGWriter::write(image, path));  // replaces
    EXPECT_EQ(QImage(path).size(), QSize(20, 10));
}

TEST(FileOps, WriteNewFileNeverReplacesAndCleansUpOnFailure)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.txt");
    touch(path);
    // The callback reports whether its writing succeeded; "new" is 3 bytes, so a short write would
    // count as a failure.
    auto written = fileops::writeNewFile(path, [](QIODevice &d) { return d.write("new") == 3; });
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, dir.filePath("a-2.txt"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_TRUE(old.readAll().isEmpty());

    // Bytes have already gone out when the callback returns false, so the file has to be removed
    // again. The count below then finds just a.txt and a-2.txt, hidden files included.
    auto failed = fileops::writeNewFile(dir.filePath("b.txt"), [](QIODevice &d) {
        d.write("partial");
        return false;
    });
    EXPECT_FALSE(failed);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST(FileOps, MoveAsideAndPrivateTemporaryDirectory)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("history.json");
    touch(path);
    auto aside = fileops::moveAside(path);
    ASSERT_TRUE(aside);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(QFileInfo(*aside).fileName().startsWith("history.json.unreadable-"));

    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath("cache")));
    auto tmp = fileops::privateTemporaryDirectory();
    ASSERT_TRUE(tmp);
    struct stat st {};
    // lstat looks at the entry itself and wouldn't follow a link. The mask then drops the file
    // type bits and leaves the permissions, which must be exactly the owner's.
    ASSERT_EQ(::lstat(QFile::encodeName(*tmp).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A symlink planted in its place is refused, not followed.
    QDir(dir.path()).mkdir("elsewhere");
    // A second cache root is needed because the first already holds a real directory from the call
    // above. The link's target exists and is a directory, so following it would work; the refusal
    // has to come from noticing the link.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath("cache2")));
    QDir(dir.path()).mkdir("cache2");
    QFile::link(dir.filePath("elsewhere"), dir.filePath("cache2/vellumark-tmp"));
    auto refused = fileops::privateTemporaryDirectory();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), FileError::unsafe);
}

}  // namespace
