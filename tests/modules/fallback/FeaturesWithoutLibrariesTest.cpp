// Thumbnails, import and text recognition on a computer without FFmpeg or
// Tesseract: the modules behind them can't be opened, each feature says why
// where the user is, and everything else goes on.
#include "app/AppFixture.h"
#include "annotation/AnnotationElement.h"
#include "app/flows/MediaImport.h"
#include "capture/CaptureThumbnail.h"
#include "imageeditor/ImageEditorHost.h"
#include "imageeditor/ImageEditorController.h"
#include "imageeditor/HeicFixture.h"
#include "imageeditor/ImageLoading.h"
#include "imageeditor/ImageOCRService.h"

#include <QClipboard>
#include <QFont>
#include <QPainter>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// The whole sentence is compared, so a change in the loader's wording or in the library version of
// the test modules has to be made here too.
const QString kWithoutFfmpeg =
    QStringLiteral("Importing movies needs FFmpeg's libraries (libavcodec999…), which are not installed.");
const QString kWithoutTesseract =
    QStringLiteral("Text recognition needs Tesseract's libraries (libtesseract999…), which are not installed.");

// Every module is looked for where only the ones missing their libraries lie.
class WithoutLibraries : public ::testing::Environment {
public:
    // Runs once before the first test and is not undone, so the setting holds for the whole
    // process.
    void SetUp() override { qputenv("VELLUMARK_MODULE_DIR", VELLUMARK_TEST_MODULES_WITHOUT_LIBRARIES); }
};
// The initialiser registers the environment before main() starts the tests. GoogleTest takes
// ownership of the object, so it must not be deleted here, and the pointer exists only to have
// something to initialise.
[[maybe_unused]] const auto *const environment = ::testing::AddGlobalTestEnvironment(new WithoutLibraries);

// A red movie made by the ffmpeg program, as a user's would be.
bool redMovie(const QString &path)
{
    // The source is generated by ffmpeg itself: 160 by 90 pixels, one second long, a length the
    // import test relies on. execute() waits for the program and gives its exit code, or a
    // negative number when it can't be started, so both kinds of failure return false.
    return QProcess::execute(QStringLiteral("ffmpeg"),
                             {"-loglevel", "error", "-y", "-f", "lavfi", "-i", "color=c=red:s=160x90:d=1", "-pix_fmt",
                              "yuv420p", "-c:v", "libx264", path}) == 0;
}

// The picture a thumbnail view shows once its load has ended.
QImage shownThumbnail(const std::optional<QString> &file, CaptureKind kind)
{
    CaptureThumbnail view(file, kind, 8);
    view.resize(88, 56);
    // The spy is connected before show(), so a load that ends at once is counted as well.
    QSignalSpy loaded(&view, &CaptureThumbnail::loaded);
    view.show();
    // A load that never ends gives a null image. Callers need to check for that before comparing,
    // since two null images are equal.
    if (!pumpUntil([&] { return loaded.count() > 0; })) return {};
    return view.grab().toImage();
}

// Black words on white, large enough to read.
QImage page(const QString &words)
{
    QImage image(600, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(40);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(30, 75, words);
    return image;
}

// Keeps what the editor asked of the application around it.
class CountingHost : public ImageEditorHost {
public:
    // Counts added items and close requests; the other calls get a neutral answer, such as no
    // history item or nothing printed.
    std::optional<HistoryItem> historyItemFor(const QString &) const override { return std::nullopt; }
    void addHistoryItem(const HistoryItem &) override { ++added; }
    void pinImage(const QImage &, double) override {}
    bool printImage(const QImage &, const QString &) override { return false; }
    void closeEditor() override { ++closed; }
    int added = 0, closed = 0;
};

// A blue rectangle, as a user draws one.
AnnotationElement rectangle()
{
    // Each call makes a new id, so two rectangles in one document stay distinct elements.
    AnnotationElement e;
    e.id = QUuid::createUuid();
    e.kind = AnnotationElement::Rectangle{CGRectCodable(10, 10, 40, 30), false};
    e.color = RGBAColor{0, 0, 1, 1};
    return e;
}

// A picture with two coloured blocks.
QImage blocks(int w, int h)
{
    // Paints the top left quarter red on light grey: for 64 by 48, a block of 32 by 24. The
    // temporary painter is destroyed at the end of its statement, so painting has ended before the
    // image is returned.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(240, 240, 240));
    QPainter(&image).fillRect(0, 0, w / 2, h / 2, QColor(200, 30, 30));
    return image;
}

}  // namespace

TEST(FeaturesWithoutLibraries, ARecordingsThumbnailIsThePlaceholderAndScreenshotsStillHaveTheirs)
{
    QTemporaryDir dir;
    const QString movie = dir.filePath("Recording.mp4");
    ASSERT_TRUE(redMovie(movie));
    // The ffmpeg program could write the movie, but decoding it in the application goes through
    // the media module, which can't be opened here.
    EXPECT_FALSE(CaptureThumbnail::makeVideoThumbnail(movie));

    // No file at all shows the recording's placeholder: the movie looks the same.
    const QImage placeholder = shownThumbnail(std::nullopt, CaptureKind::recording);
    // Guards the comparison below: if both loads timed out, two null images would pass as the same
    // picture.
    ASSERT_FALSE(placeholder.isNull());
    EXPECT_EQ(shownThumbnail(movie, CaptureKind::recording), placeholder);

    // The counterpart: an image thumbnail doesn't depend on the media module and keeps the
    // picture's own size.
    const QString shot = dir.filePath("Shot.png");
    ASSERT_TRUE(blocks(160, 90).save(shot));
    const auto picture = CaptureThumbnail::makeImageThumbnail(shot);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), QSize(160, 90));
}

// A HEIC capture in the history, with libheif's module unopenable: its row
// keeps the placeholder, opening it says why, and a PNG beside it is read.
TEST(FeaturesWithoutLibraries, AHeicPictureSaysWhyItCantBeOpenedAndOtherPicturesStillAre)
{
    readHeicWithTheModule();
    const QByteArray heic = heicOf(blocks(64, 48));
    if (heic.isEmpty()) GTEST_SKIP() << "this libheif has no HEVC encoder to make the fixture";
    QTemporaryDir dir;
    const QString path = dir.filePath("Shot.heic");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(heic) == heic.size());
    // Closing flushes the buffered bytes; the calls below open the file by its path and have to
    // find all of it.
    file.close();

    // The first 64 bytes are enough to recognise the format, even while the module that reads it
    // can't be opened.
    EXPECT_TRUE(ImageLoading::isHeif(heic.left(64)));
    EXPECT_FALSE(CaptureThumbnail::makeImageThumbnail(path));
    const auto opened = ImageLoading::read(path);
    ASSERT_FALSE(opened);
    // The error tells an absent reader from a damaged file, and the text names both the library
    // and the package made from its name.
    EXPECT_EQ(opened.error(), ImageLoading::LoadError::readerMissing);
    EXPECT_EQ(ImageLoading::loadErrorText(opened.error()),
              QStringLiteral("Opening HEIC pictures needs the library libheif.so.999 (package libheif999), which is not installed."));

    const QString png = dir.filePath("Shot.png");
    ASSERT_TRUE(blocks(64, 48).save(png));
    EXPECT_TRUE(ImageLoading::read(png));
}

class ImportWithoutLibraries : public AppFixture {};

TEST_F(ImportWithoutLibraries, AMovieIsRefusedWithTheReasonAndAPictureStillComesIn)
{
    const QString movie = path("Desktop/Trip.mp4");
    // ffmpeg doesn't create directories, so the folder has to exist before the movie is written.
    QDir().mkpath(path("Desktop"));
    ASSERT_TRUE(redMovie(movie));
    const auto read = readImportedVideo(movie);
    ASSERT_FALSE(read);
    // No file error is set: the movie itself is readable, and the reason lies only in the absent
    // libraries.
    EXPECT_EQ(read.error().fileError, std::nullopt);
    EXPECT_TRUE(read.error().saysWhy());
    EXPECT_EQ(read.error().reason, kWithoutFfmpeg);
    // The length is still found with the media module unavailable: one second, as redMovie made
    // it.
    EXPECT_EQ(importedVideoDuration(movie), 1.0);

    auto state = std::make_unique<AppState>(dependencies());
    ASSERT_TRUE(pumpUntil([&] { return state->servicesStarted(); }));
    const QString folder = state->recordingsDirectory();
    // The answer has to be in place before the chooser is opened. The result arrives later through
    // the event loop, hence the waits after both imports.
    fileChooser->answer = movie;
    state->editors().chooseFileToEdit();
    ASSERT_TRUE(pumpUntil([&] { return state->lastCaptureError().has_value(); }));
    EXPECT_EQ(*state->lastCaptureError(), QStringLiteral("Couldn’t import Trip.mp4. ") + kWithoutFfmpeg);
    EXPECT_TRUE(state->history().items.isEmpty());
    // A refused import must leave neither a history item nor a file in the recordings folder.
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty()) << "the copy stayed";

    const QString shot = path("Desktop/Shot.png");
    ASSERT_TRUE(blocks(64, 48).save(shot));
    // The same AppState is used after the refusal, which shows that a failed import doesn't block
    // the next one.
    fileChooser->answer = shot;
    state->editors().chooseFileToEdit();
    ASSERT_TRUE(pumpUntil([&] { return state->history().items.size() == 1; }));
    // A width of 64 identifies the picture just made, as the movie is 160 wide.
    EXPECT_EQ(state->history().items[0].pixelWidth, 64);
}

TEST(TextRecognitionWithoutLibraries, TheEditorSaysWhyAndKeepsItsUnsavedEdit)
{
    const auto direct = ImageOCRService::recognizeTextNow(page(QStringLiteral("Some words")));
    ASSERT_FALSE(direct);
    EXPECT_EQ(direct.error().kind, ImageOCRService::Error::Kind::moduleUnavailable);
    EXPECT_EQ(ImageOCRService::failureText(direct.error()), kWithoutTesseract);

    QTemporaryDir dir;
    CountingHost host;
    const QString file = dir.filePath("Page.png");
    ASSERT_TRUE(page(QStringLiteral("Café menu")).save(file));
    auto session = ImageEditorSession::open(file);
    ASSERT_TRUE(session);
    ImageEditorController editor(*session, &host);
    // Makes the edit before recognition is tried, so the checks at the end can show that the
    // failure didn't touch it.
    editor.applyDocumentChange([](AnnotationDocument &d) { d.add(rectangle()); });
    ASSERT_TRUE(editor.hasUnsavedChanges());
    // A marker: if it is still there at the end, the failed recognition wrote nothing to the
    // clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));

    // Tries recognition without an area and then with one. Both entries are spelled out as
    // optionals because a braced list in a range-for needs a single element type.
    for (const std::optional<QRectF> &area : {std::optional<QRectF>(), std::optional<QRectF>(QRectF(0, 0, 300, 80))}) {
        editor.recognizeText(area);
        ASSERT_TRUE(pumpUntil([&] { return !editor.isRecognizing(); }));
        EXPECT_EQ(editor.statusText(), kWithoutTesseract);
    }
    EXPECT_TRUE(editor.hasUnsavedChanges());
    EXPECT_EQ(editor.document().elements.size(), 1);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    EXPECT_EQ(host.closed, 0);
}
