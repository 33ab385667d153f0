/*
 * Exercises importing a picture or video, first through the free functions that classify, copy and
 * measure a file, then through a running AppState. In the second part a scripted file chooser
 * supplies the path, the file is copied into the recordings folder, a history entry is added, and
 * the matching editor opens on a later turn of the event loop. The fixture's doubles, such as the
 * chooser, the quick-access panel and the list of trashed files, record what happened on the way.
 * Source files have to exist before the dialog is answered, and the end of an import is recognised
 * by a new history entry or a changed error.
 */
#include "AppFixture.h"
#include "common/StateWait.h"

#include "app/shell/MainWindow.h"
#include "app/flows/MediaImport.h"
#include "history/HistoryIndexWriter.h"
#include "recording/Mp4Writer.h"

#include "capture/CaptureThumbnail.h"
#include "media/MediaFixtures.h"

#include <QDir>
#include <QTcpServer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// A file that can't be opened gives the same empty array as an empty file, so only a comparison
// with non-empty bytes also proves that the file is there.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The ASSERT ends only this helper, not the calling test, which carries on without the file. The
// QFile closes on return, so the bytes are on disk for the next reader.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The format is named explicitly, so the content is PNG whatever extension the path has.
void writePng(const QString &path, QSize size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(size, QImage::Format_ARGB32);
    image.fill(QColor(30, 140, 200));
    ASSERT_TRUE(image.save(path, "PNG"));
}

// A real H.264 MP4 of `seconds` at 30 frames per second.
void writeMp4(const QString &path, double seconds)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    Mp4WriterSettings s;
    s.path = path;
    s.width = 64;
    s.height = 48;
    s.fps = 30;
    auto writer = Mp4Writer::create(s);
    ASSERT_TRUE(writer);
    QImage frame(64, 48, QImage::Format_ARGB32_Premultiplied);
    // Two seconds give 60 frames, numbered 0 to 59. A fraction of a frame is cut off.
    const int frames = int(seconds * 30);
    for (int i = 0; i < frames; ++i) {
        // The red value climbs by 4 per frame and wraps to stay within 0 to 255: frame 63 has 252,
        // frame 64 has 0 again.
        frame.fill(QColor(i * 4 % 256, 80, 160));
        // Times are in microseconds. Multiplying before dividing keeps the rounding from adding
        // up: frame 1 is at 33333 and frame 3 at exactly 100000, not 99999.
        ASSERT_TRUE((*writer)->writeVideo(frame, i * 1'000'000LL / 30));
    }
    ASSERT_TRUE((*writer)->finish());
}

// Every entry of the folder, hidden ones included.
QStringList entriesOf(const QString &folder)
{
    // Hidden files are included so that a temporary file left by a copy shows up, and System
    // brings in pipes and dangling links. A folder that doesn't exist gives an empty list, so
    // comparing with QStringList() holds whether or not the import made the folder.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

class ImportFixture : public AppFixture {
protected:
    // A started coordinator that keeps screenshots and recordings apart, so
    // that a copy in the wrong one shows.
    std::unique_ptr<AppState> makeImporter()
    {
        auto state = std::make_unique<AppState>(dependencies());
        AppState *raw = state.get();
        // The history must be loaded before any import: importThroughDialog takes a change in the
        // number of entries as the end of one, and entries arriving from the file would look the
        // same. EXPECT is used because ASSERT can't return from a function that has a value to
        // return.
        EXPECT_TRUE(pumpUntil([raw] { return raw->servicesStarted() && raw->historyFlows().isLoaded(); }));
        SaveLocationPreferences separate;
        separate.useSameFolderForImagesAndRecordings = false;
        separate.screenshotsFolderPath = path("Shots");
        separate.recordingsFolderPath = path("Movies");
        state->setSaveLocations(separate);
        // The state is also the context object, so the connection ends with it. The lambda writes
        // to the fixture, which outlives a state held by the test body.
        QObject::connect(raw, &AppState::activationRequested, raw, [this] { ++activations; });
        return state;
    }

    // Chooses the file through the open dialog and waits for the import to
    // end (false when it never does), then for the editor it opens a turn later.
    bool importThroughDialog(AppState &state, const QString &file)
    {
        // The values before the import are taken after the answer is set but before the dialog is
        // asked, so even an import that ended at once would be noticed. A failure with the same
        // text as the error already present would not be: a caller expecting one has to clear the
        // error first.
        fileChooser->answer = file;
        const auto before = state.history().items.size();
        const auto error = state.lastCaptureError();
        state.editors().chooseFileToEdit();
        const bool ended =
            pumpUntil([&] { return state.history().items.size() != before || state.lastCaptureError() != error; });
        // The wait ends as soon as the entry or the error appears, which can be before the
        // editor's own posted turn has run.
        runPostedEvents();
        return ended;
    }

    // Counts activation requests from states made by makeImporter only; a state a test builds
    // itself isn't connected.
    int activations = 0;
};

// Extensions match in any case, and audio such as song.mp3 counts as a recording. A name that is
// nothing but ".png" has no extension to go by, and a dot in a folder's name, as in
// /a/b.dir/plain, doesn't count.
TEST(MediaImport, ClassifiesByExtensionThenByTheDesktopsType)
{
    const std::optional<CaptureKind> image = CaptureKind::screenshot, video = CaptureKind::recording, none;
    const struct {
        const char *name;
        std::optional<CaptureKind> kind;
    } cases[] = {
        {"Holiday.JPG", image}, {"scan.tiff", image},   {"photo.HEIC", image},   {"clip.MKV", video},
        {"clip.m4v", video},    {"clip.webm", video},   {"drawing.svg", image},  {"song.mp3", video},
        {"notes.txt", none},    {"README", none},       {"archive.tar.gz", none}, {".png", none},
        {"odd.qqqzzz", none},   {"/a/b.dir/plain", none},
    };
    for (const auto &c : cases) EXPECT_EQ(classifyImportURL(QString::fromUtf8(c.name)), c.kind) << c.name;

    // The order of the first five types is part of the check: the two wildcards lead, then the
    // named video types. Later ones are only looked up.
    const QStringList types = importableContentTypes();
    ASSERT_GE(types.size(), 5);
    EXPECT_EQ(types.mid(0, 5), (QStringList{"image/*", "video/*", "video/mp4", "video/quicktime", "video/x-msvideo"}));
    EXPECT_TRUE(types.contains("video/x-matroska"));
    const QString filter = importNameFilter();
    // Each pattern is searched with what surrounds it, a space or the opening bracket before and a
    // space after. Otherwise "*.tiff" would pass for "*.tif".
    for (const QString &e : kImportImageExtensions + kImportVideoExtensions)
        EXPECT_TRUE(filter.contains(" *." + e + " ") || filter.contains("(*." + e + " ")) << e.toStdString();
    EXPECT_TRUE(filter.contains("*.webm"));
    EXPECT_FALSE(filter.contains("*.txt"));
}

TEST(MediaImport, CopiesUnderNewNamesAndNeverReplacesAFile)
{
    QTemporaryDir tmp;
    // A fixed UTC moment makes the names predictable: it becomes 20260305T140709Z.
    const QDateTime moment(QDate(2026, 3, 5), QTime(14, 7, 9), Qt::UTC);
    const QString holiday = tmp.filePath("Desktop/Holiday.JPG");
    writeBytes(holiday, "jpeg bytes");
    const QString folder = tmp.filePath("Movies/deeper");  // made with its parents

    QStringList copies;
    // All three copies share one source and one moment, so the second and third run into names
    // already taken and get -2 and -3. The extension keeps its capitals.
    for (int i = 0; i < 3; ++i) {
        const auto copy = copyIntoImportFolder(holiday, folder, moment);
        ASSERT_TRUE(copy) << fileErrorText(copy.error()).toStdString();
        copies << QFileInfo(*copy).fileName();
        EXPECT_EQ(bytesOf(*copy), "jpeg bytes");
    }
    EXPECT_EQ(copies, (QStringList{"Imported-Holiday-20260305T140709Z.JPG", "Imported-Holiday-20260305T140709Z-2.JPG",
                                   "Imported-Holiday-20260305T140709Z-3.JPG"}));
    EXPECT_EQ(bytesOf(holiday), "jpeg bytes");

    // Without an extension the copy ends in .bin; a file already at the
    // name keeps its bytes.
    const QString readme = tmp.filePath("Desktop/README");
    // The name this copy would get first is taken beforehand, so the copy has to move on to -2
    // instead of writing over the older file.
    writeBytes(readme, "text");
    writeBytes(QDir(folder).filePath("Imported-README-20260305T140709Z.bin"), "older file");
    const auto copy = copyIntoImportFolder(readme, folder, moment);
    ASSERT_TRUE(copy);
    EXPECT_EQ(QFileInfo(*copy).fileName(), "Imported-README-20260305T140709Z-2.bin");
    EXPECT_EQ(bytesOf(QDir(folder).filePath("Imported-README-20260305T140709Z.bin")), "older file");
}

TEST(MediaImport, AFailedCopyLeavesNothingBehind)
{
    QTemporaryDir tmp;
    // A folder with a picture's name: the extension alone must not let it through.
    QDir().mkpath(tmp.filePath("Desktop/Folder.png"));
    // Opens like a file and fails on the first read.
    ASSERT_TRUE(QFile::link("/proc/self/mem", tmp.filePath("Desktop/Broken.mp4")));
    // Never ends: must not be copied at all.
    ASSERT_TRUE(QFile::link("/dev/zero", tmp.filePath("Desktop/Endless.mp4")));
    // This source is readable, so its case can fail only because of the destination: Blocked is a
    // file, and no Movies folder can be made below it.
    writeBytes(tmp.filePath("Desktop/Fine.png"), "png");
    writeBytes(tmp.filePath("Blocked"), "a file where the folder should be");

    const struct {
        const char *source;
        const char *folder;
        FileError error;
    } cases[] = {
        {"Desktop/Gone.png", "Movies", FileError::notFound},
        {"Desktop/Folder.png", "Movies", FileError::notRegular},
        {"Desktop/Broken.mp4", "Movies", FileError::failed},
        {"Desktop/Endless.mp4", "Movies", FileError::notRegular},
        {"Desktop/Fine.png", "Blocked/Movies", FileError::notAFolder},
    };
    // The link to /proc/self/mem counts as a regular file and fails only once it is read, so its
    // case reaches the clean-up after a copy has begun. The /dev/zero link is turned down by its
    // type before that.
    for (const auto &c : cases) {
        const auto copy = copyIntoImportFolder(tmp.filePath(c.source), tmp.filePath(c.folder));
        ASSERT_FALSE(copy) << c.source;
        EXPECT_EQ(copy.error(), c.error) << c.source;
        EXPECT_EQ(entriesOf(tmp.filePath("Movies")), QStringList()) << c.source;
    }
    EXPECT_EQ(bytesOf(tmp.filePath("Blocked")), "a file where the folder should be");
}

// A file that can't be read as a video gives a duration of 1.0 rather than an error, so the real
// movie lasts 2 seconds to be told apart from that fallback. Picture sizes have no such fallback
// and come back as nullopt. Width and height differ so that swapped values would show.
TEST(MediaImport, ReadsPixelSizesAndDurations)
{
    QTemporaryDir tmp;
    writePng(tmp.filePath("wide.png"), QSize(37, 21));
    writeBytes(tmp.filePath("fake.png"), "not a picture");
    writeMp4(tmp.filePath("two.mp4"), 2.0);
    writeBytes(tmp.filePath("fake.mp4"), "not a video");

    EXPECT_EQ(importedImagePixelSize(tmp.filePath("wide.png")), QSize(37, 21));
    EXPECT_EQ(importedImagePixelSize(tmp.filePath("fake.png")), std::nullopt);
    EXPECT_EQ(importedImagePixelSize(tmp.filePath("missing.png")), std::nullopt);

    EXPECT_NEAR(importedVideoDuration(tmp.filePath("two.mp4")), 2.0, 0.1);
    EXPECT_EQ(importedVideoDuration(tmp.filePath("fake.mp4")), 1.0);
    EXPECT_EQ(importedVideoDuration(tmp.filePath("missing.mp4")), 1.0);
}

TEST_F(ImportFixture, APictureIsCopiedIntoTheRecordingsFolderAndOpensInTheImageEditor)
{
    auto state = makeImporter();
    // Starting in another section makes the later switch to the history visible.
    state->setSection(AppSection::capture);
    const QString source = path("Desktop/Holiday.png");
    writePng(source, QSize(37, 21));
    // A quick-access panel is up: the editor takes its place.
    state->stillCapture().presentQuickAccess(StillCaptureResult{});
    ASSERT_TRUE(quickAccess->current());

    importThroughDialog(*state, source);

    ASSERT_EQ(fileChooser->requests.size(), 1u);
    const OpenPanelRequest &asked = fileChooser->requests[0];
    EXPECT_EQ(asked.message, "Choose an image or video to edit in Vellumark");
    EXPECT_EQ(asked.prompt, "Open");
    EXPECT_EQ(asked.contentTypes, importableContentTypes());
    EXPECT_TRUE(asked.canChooseFiles && !asked.canChooseDirectories && !asked.allowsMultipleSelection);

    EXPECT_EQ(state->lastCaptureError(), std::nullopt);
    // Pictures too go to the recordings folder; the separate screenshots folder stays empty.
    EXPECT_EQ(entriesOf(path("Shots")), QStringList());
    const QStringList copies = entriesOf(path("Movies"));
    ASSERT_EQ(copies.size(), 1);
    // The import uses the real clock here, so only the shape of the time stamp can be checked.
    EXPECT_TRUE(QRegularExpression("^Imported-Holiday-\\d{8}T\\d{6}Z\\.png$").match(copies[0]).hasMatch()) << copies[0].toStdString();
    const QString copy = path("Movies/") + copies[0];
    EXPECT_EQ(bytesOf(copy), bytesOf(source));
    EXPECT_TRUE(QFileInfo::exists(source));

    ASSERT_EQ(state->history().items.size(), 1);
    const HistoryItem &item = state->history().items[0];
    EXPECT_EQ(item.kind, CaptureKind::screenshot);
    EXPECT_EQ(item.fileName, copies[0]);
    EXPECT_EQ(item.fileURL, copy);
    EXPECT_EQ(item.pixelWidth, 37);
    EXPECT_EQ(item.pixelHeight, 21);
    // A picture's entry carries a pixel size and no duration. The video test checks the reverse.
    EXPECT_EQ(item.durationSeconds, std::nullopt);
    EXPECT_EQ(item.sourceFileName, std::nullopt);
    EXPECT_LE(std::abs(item.createdAt.secsTo(QDateTime::currentDateTimeUtc())), 60);

    EXPECT_EQ(state->lastCaptureNotice(), "Opened " + copies[0] + " in the image editor");
    EXPECT_EQ(state->section(), AppSection::history);
    // The editor works on the copy, so edits never touch the file the user picked.
    EXPECT_EQ(state->editorSessionSource(), copy);
    EXPECT_EQ(state->clipSessionSource(), std::nullopt);
    EXPECT_FALSE(quickAccess->current());
    EXPECT_EQ(imageOpening->opened, QStringList{copy});
    EXPECT_EQ(activations, 1);

    // The entry reaches the history file.
    state->historyFlows().writer().flush();
    // The flush comes first because the writer may not have written the entry yet; the file is
    // then decoded apart from the state in memory.
    const auto stored = HistoryStore::decode(bytesOf(path("library/history.json")));
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->items.size(), 1);
    EXPECT_EQ(stored->items[0].fileURL, copy);
}

TEST_F(ImportFixture, AVideoOpensInTheClipEditorAtThirtyFramesWithItsDuration)
{
    auto state = makeImporter();
    const QString source = path("Desktop/Trip.mp4");
    writeMp4(source, 2.0);

    importThroughDialog(*state, source);

    EXPECT_EQ(state->lastCaptureError(), std::nullopt);
    const QStringList copies = entriesOf(path("Movies"));
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(copies[0].startsWith("Imported-Trip-") && copies[0].endsWith(".mp4"));
    const QString copy = path("Movies/") + copies[0];
    ASSERT_EQ(state->history().items.size(), 1);
    const HistoryItem &item = state->history().items[0];
    EXPECT_EQ(item.kind, CaptureKind::recording);
    EXPECT_EQ(item.fileURL, copy);
    ASSERT_TRUE(item.durationSeconds);
    EXPECT_NEAR(*item.durationSeconds, 2.0, 0.1);
    EXPECT_EQ(item.pixelWidth, std::nullopt);
    EXPECT_EQ(state->lastCaptureNotice(), "Opened " + copies[0] + " in the clip editor");
    EXPECT_EQ(state->clipSessionSource(), copy);
    EXPECT_EQ(state->clipSessionFrameRate(), 30);
    // The clip session gets the very value stored in the entry, so this compares exactly, while
    // the measured length above is allowed 0.1 seconds either way.
    EXPECT_EQ(state->clipSessionDuration(), item.durationSeconds);
    EXPECT_EQ(state->editorSessionSource(), std::nullopt);
    EXPECT_EQ(state->section(), AppSection::history);
    EXPECT_TRUE(imageOpening->opened.isEmpty());
}

// Imports are not merged by source. Each copy gets its own name, by a later time stamp or, within
// the same second, by a number, so the second entry has a different path and doesn't replace the
// first.
TEST_F(ImportFixture, TheSameFileTwiceGivesTwoCopiesAndTwoEntries)
{
    auto state = makeImporter();
    const QString source = path("Desktop/Holiday.png");
    writePng(source, QSize(8, 8));
    importThroughDialog(*state, source);
    importThroughDialog(*state, source);

    const QStringList copies = entriesOf(path("Movies"));
    ASSERT_EQ(copies.size(), 2);
    ASSERT_EQ(state->history().items.size(), 2);
    EXPECT_NE(state->history().items[0].fileURL, state->history().items[1].fileURL);
    for (const HistoryItem &item : state->history().items) EXPECT_TRUE(copies.contains(item.fileName));
    // The newest copy is on top and open.
    EXPECT_EQ(state->editorSessionSource(), state->history().items[0].fileURL);
}

TEST_F(ImportFixture, RefusedAndFailedImportsCopyNothingAndSayWhy)
{
    writeBytes(path("Desktop/notes.txt"), "text");
    writeBytes(path("Desktop/README"), "text");
    ASSERT_TRUE(QFile::link("/proc/self/mem", path("Desktop/Broken.mov")));
    // Not files at all: a pipe nobody writes to and an endless device.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("Desktop/Pipe.mp4")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", path("Desktop/Zero.png")));
    // Files that are no video: empty, text, or the wrong bytes entirely.
    writeBytes(path("Desktop/Empty.mp4"), "");
    writeBytes(path("Desktop/Text.mp4"), "just some text, not a movie");
    writePng(path("Desktop/Picture.mkv"), QSize(8, 8));
    const QString unsupported = "Unsupported file type. Choose an image or video.";
    // An unsupported name gets one general message, while a file of a supported type that fails is
    // named in its message.
    const struct {
        QString file;
        QString error;
    } cases[] = {
        {path("Desktop/notes.txt"), unsupported},
        {path("Desktop/README"), unsupported},
        {path("Desktop/Gone.png"), "Couldn’t import Gone.png"},
        {path("Desktop/Broken.mov"), "Couldn’t import Broken.mov"},
        {path("Desktop/Pipe.mp4"), "Couldn’t import Pipe.mp4"},
        {path("Desktop/Zero.png"), "Couldn’t import Zero.png"},
        {path("Desktop/Empty.mp4"), "Couldn’t import Empty.mp4"},
        {path("Desktop/Text.mp4"), "Couldn’t import Text.mp4"},
    };
    auto state = makeImporter();
    state->setSection(AppSection::capture);
    // A notice set beforehand shows that a failed import leaves it alone as well as adding none.
    state->setLastCaptureNotice(QString("earlier notice"));
    for (const auto &c : cases) {
        // Needed for the wait: the first two cases give the same text, and without clearing it the
        // second would never look finished.
        state->setLastCaptureError(std::nullopt);
        if (!importThroughDialog(*state, c.file)) {
            ADD_FAILURE() << c.file.toStdString() << ": the import never ended; it waits for a writer";
            // A writer lets the read go on, so the worker can end.
            const int fd = ::open(QFile::encodeName(path("Desktop/Pipe.mp4")).constData(), O_WRONLY | O_NONBLOCK);
            // Opening a pipe for reading blocks until a writer appears. The non-blocking open
            // fails instead of hanging when nobody is reading, so the descriptor can be negative
            // here.
            if (fd >= 0) ::close(fd);
        }
        EXPECT_EQ(state->lastCaptureError(), c.error) << c.file.toStdString();
        EXPECT_EQ(entriesOf(path("Movies")), QStringList()) << c.file.toStdString();
    }
    EXPECT_TRUE(state->history().items.isEmpty());
    EXPECT_EQ(state->lastCaptureNotice(), "earlier notice");
    EXPECT_EQ(state->section(), AppSection::capture);
    EXPECT_FALSE(state->editors().hasOpenSheet());
}

// Files that declare a picture above the pixel cap, or a picture nothing can
// decode, are refused like unreadable movies: no copy, no entry, no editor,
// and the reason is said.
TEST_F(ImportFixture, PicturesAndMoviesThatCantBeShownAreRefusedWithTheReason)
{
    ASSERT_TRUE(QDir().mkpath(path("Desktop")));
    ASSERT_TRUE(fixtures::blackPng(path("Desktop/Poster.png"), QSize(20000, 20000)));
    // One pixel too wide but only two high: the cap applies to each side, not to the area, which
    // is just 16386 pixels.
    ASSERT_TRUE(fixtures::blackPng(path("Desktop/Banner.png"), QSize(8193, 2)));
    // The start of a HEIC file, then nothing libheif can read.
    writeBytes(path("Desktop/Photo.heic"), QByteArray("\0\0\0\x18" "ftypheic\0\0\0\0mif1heic", 24) +
                                               QByteArray(200, '\x5a'));
    ASSERT_TRUE(fixtures::greyH264Movie(path("Desktop/Huge.mp4"), QSize(16000, 16000), 2));
    const QString tooLarge = ". Its picture is larger than 8192 × 8192 pixels.";
    const struct {
        const char *file;
        QString error;
    } cases[] = {
        {"Poster.png", "Couldn’t import Poster.png" + tooLarge},
        {"Banner.png", "Couldn’t import Banner.png" + tooLarge},
        {"Photo.heic", "Couldn’t import Photo.heic. It isn’t a picture that can be read."},
        {"Huge.mp4", "Couldn’t import Huge.mp4" + tooLarge},
    };
    auto state = makeImporter();
    state->setSection(AppSection::capture);
    for (const auto &c : cases) {
        // Names the case in every failure below, so the checks needn't repeat it.
        SCOPED_TRACE(c.file);
        state->setLastCaptureError(std::nullopt);
        importThroughDialog(*state, path("Desktop/") + c.file);
        EXPECT_EQ(state->lastCaptureError(), c.error);
        EXPECT_EQ(entriesOf(path("Movies")), QStringList()) << "the copy went again";
    }
    EXPECT_TRUE(state->history().items.isEmpty());
    EXPECT_TRUE(imageOpening->opened.isEmpty());
    EXPECT_EQ(state->section(), AppSection::capture);
    EXPECT_FALSE(state->editors().hasOpenSheet());

    // A picture at the cap still comes in, with its size.
    ASSERT_TRUE(fixtures::blackPng(path("Desktop/Strip.png"), QSize(8192, 2)));
    state->setLastCaptureError(std::nullopt);
    importThroughDialog(*state, path("Desktop/Strip.png"));
    EXPECT_EQ(state->lastCaptureError(), std::nullopt);
    ASSERT_EQ(state->history().items.size(), 1);
    EXPECT_EQ(state->history().items[0].pixelWidth, 8192);
    EXPECT_EQ(state->history().items[0].pixelHeight, 2);
}

TEST_F(ImportFixture, APlaylistDisguisedAsAVideoReadsNeitherALocalFileNorTheNetwork)
{
    // No port is given, so the system picks a free one, and the playlist below is written with
    // that number.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QString secret = path("Private/secret.mp4");
    // A real movie, so that following the playlist would have something to read.
    writeMp4(secret, 1.0);
    // Accessed long before its last change: any read moves the access time.
    struct timespec times[2] = {{946684800, 0}, {0, UTIME_NOW}};
    // Many systems update the access time on a read only when it isn't newer than the last change.
    // Setting it far back makes the first read visible there too.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(secret).constData(), times, 0), 0);
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(secret).constData(), &before), 0);

    writeBytes(path("Desktop/Trailer.mp4"), "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nfile://" +
                                                 QFile::encodeName(secret) + "\n#EXTINF:1,\nhttp://127.0.0.1:" +
                                                 QByteArray::number(server.serverPort()) + "/segment.ts\n#EXT-X-ENDLIST\n");
    auto state = makeImporter();
    importThroughDialog(*state, path("Desktop/Trailer.mp4"));
    EXPECT_EQ(state->lastCaptureError(), "Couldn’t import Trailer.mp4");
    EXPECT_EQ(entriesOf(path("Movies")), QStringList());  // the copy went again
    EXPECT_TRUE(state->history().items.isEmpty());

    // The thumbnail of a history entry naming such a file reads nothing either.
    EXPECT_FALSE(CaptureThumbnail::makeVideoThumbnail(path("Desktop/Trailer.mp4")));

    // A negative wait: an import that followed the list would have connected.
    EXPECT_FALSE(server.waitForNewConnection(200));
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(secret).constData(), &after), 0);
    // Whole seconds are enough: a read would move the time from the old value set above to the
    // present.
    EXPECT_EQ(after.st_atim.tv_sec, before.st_atim.tv_sec);
}

// Calls chooseFileToEdit directly, since importThroughDialog waits for a new entry or error and a
// cancelled dialog brings neither.
TEST_F(ImportFixture, CancellingTheDialogDoesNothing)
{
    auto state = makeImporter();
    fileChooser->answer = std::nullopt;
    state->editors().chooseFileToEdit();
    runPostedEvents();
    EXPECT_EQ(fileChooser->requests.size(), 1u);
    EXPECT_TRUE(state->history().items.isEmpty());
    EXPECT_EQ(state->lastCaptureError(), std::nullopt);
    EXPECT_EQ(state->lastCaptureNotice(), std::nullopt);
    EXPECT_EQ(entriesOf(path("Movies")), QStringList());
    EXPECT_FALSE(state->editors().hasOpenSheet());
}

TEST_F(ImportFixture, CtrlOInTheMainWindowAsksForAFile)
{
    auto state = makeImporter();
    MainWindow window(*state, true);
    window.show();
    QApplication::setActiveWindow(&window);
    // Shortcuts reach only the active window, so the key press has to wait for the activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, statewait::untilItHolds()));
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(fileChooser->requests.size(), 1u);
    EXPECT_EQ(fileChooser->requests[0].prompt, "Open");
}

TEST_F(ImportFixture, EditorsOpenOnALaterTurnAndCloseWithTheSheets)
{
    auto state = makeImporter();
    const QString picture = path("Desktop/shot.png");
    writePng(picture, QSize(10, 10));
    writeBytes(path("Desktop/fake.png"), "not a picture");
    state->stillCapture().presentQuickAccess(StillCaptureResult{});

    // Not a picture: the panel stays and nothing opens.
    state->editors().openImageEditor(path("Desktop/fake.png"));
    // The file is checked in the background, so the refusal arrives later as an error. The panel
    // is still up afterwards because it goes only for a file that can be opened.
    ASSERT_TRUE(pumpUntil([&] { return state->lastCaptureError().has_value(); }));
    runPostedEvents();
    EXPECT_EQ(state->lastCaptureError(), "Could not open editor");
    EXPECT_TRUE(quickAccess->current());
    EXPECT_FALSE(state->editors().hasOpenSheet());

    state->editors().openImageEditor(picture);
    // The panel goes at once, while the session appears only on a later turn.
    EXPECT_FALSE(quickAccess->current());
    EXPECT_EQ(state->editorSessionSource(), std::nullopt);  // not yet
    ASSERT_TRUE(pumpUntil([&] { return state->editorSessionSource().has_value(); }));
    EXPECT_EQ(state->editorSessionSource(), picture);

    // No clip.mp4 was written. The session takes the frame rate and duration it is given, so 60
    // and 4.5 must come back unchanged.
    state->editors().openClipEditor(path("Desktop/clip.mp4"), 60, 4.5);
    ASSERT_TRUE(pumpUntil([&] { return state->clipSessionSource().has_value(); }));
    EXPECT_EQ(state->clipSessionFrameRate(), 60);
    EXPECT_EQ(state->clipSessionDuration(), 4.5);
    EXPECT_EQ(state->editorSessionSource(), picture);  // the two editors are independent
    // One for the picture and one for the clip; the refused file asked for none.
    EXPECT_EQ(activations, 2);
    EXPECT_TRUE(state->editors().hasOpenSheet());

    state->editors().closeSheets();
    EXPECT_FALSE(state->editors().hasOpenSheet());
    EXPECT_EQ(state->clipSessionFrameRate(), std::nullopt);

    // A coordinator gone before its turn comes opens nothing.
    state->editors().openClipEditor(path("Desktop/clip.mp4"), 30, 1);
    // The state is destroyed while the opening is still pending, so running the posted events
    // would reach a dead object if the pending call weren't dropped with it.
    state.reset();
    runPostedEvents();

    // The first-run folder question alone counts as an open sheet.
    defaults->remove("vellumark.didConfirmSaveLocation");
    AppState fresh(dependencies());
    fresh.saveFolders().showSaveLocationSetupIfNeeded();
    // This state has opened no editor, so the open sheet reported next can only be the folder
    // question.
    ASSERT_TRUE(fresh.isPresentingSaveLocationSetup());
    EXPECT_TRUE(fresh.editors().hasOpenSheet());
    fresh.editors().closeSheets();
    EXPECT_FALSE(fresh.editors().hasOpenSheet());
}

TEST_F(ImportFixture, AddingToTheHistoryReplacesTheSameFileAndTrashesOnlyExpiredOnes)
{
    auto state = makeImporter();
    // One day is short enough for the three-day-old entry below to expire, while those created now
    // stay.
    state->historyFlows().setRetentionDays(1);
    writeBytes(path("Movies/a.png"), "a");
    writeBytes(path("Movies/old.png"), "old");
    auto entry = [](const QString &file, const QDateTime &created) {
        HistoryItem item;
        item.id = QUuid::createUuid();
        item.createdAt = created;
        item.fileName = QFileInfo(file).fileName();
        item.fileURL = file;
        return item;
    };
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The two entries for a.png have the same path and creation time, so only the id tells which
    // of them was kept.
    const HistoryItem first = entry(path("Movies/a.png"), now);
    state->historyFlows().addHistoryItem(first);
    const HistoryItem again = entry(path("Movies/a.png"), now);
    state->historyFlows().addHistoryItem(again);
    settle(*state);
    ASSERT_EQ(state->history().items.size(), 1);
    EXPECT_EQ(state->history().items[0].id, again.id);
    EXPECT_TRUE(trashed.isEmpty());  // a replaced entry's file stays

    state->historyFlows().addHistoryItem(entry(path("Movies/old.png"), now.addDays(-3)));
    // Expiry is applied as part of adding: the old entry is gone again, the count stays at 1, and
    // its file goes to the trash.
    settle(*state);
    ASSERT_EQ(state->history().items.size(), 1);
    EXPECT_EQ(trashed, QStringList{path("Movies/old.png")});
    EXPECT_TRUE(QFileInfo::exists(path("Movies/a.png")));

    state->historyFlows().writer().flush();
    const auto stored = HistoryStore::decode(bytesOf(path("library/history.json")));
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->items.size(), 1);
    EXPECT_EQ(stored->items[0].id, again.id);
}

}  // namespace
