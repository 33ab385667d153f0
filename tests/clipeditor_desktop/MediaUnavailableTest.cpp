// Each road of the clip editor into the media module, when the module can't
// be opened: it fails at once with the sentence for what the user tried,
// and writes nothing.
#include "clipeditor/ClipSaveAs.h"
#include "clipeditor/MediaSource.h"
#include "media/ClipEditorSession.h"
#include "media/ClipExporter.h"
#include "media/NarrationExport.h"
#include "media/SpeechCaptioner.h"
#include "media/VideoFrameReader.h"
#include "modules/gif/api/GifModuleApi.h"
#include "modules/media/api/MediaModuleApi.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The sentence the loader gives for `feature`.
QString sentenceFor(const QString &feature)
{
    // The expected text comes from the failure the loader itself fills in, so a test compares what
    // a caller reports with what the loader says about the same feature. The check is an EXPECT
    // because an ASSERT can't be used in a function that returns a value.
    modules::ModuleFailure why;
    EXPECT_EQ(mediaModule.api(&why), nullptr);
    return why.sentenceFor(feature);
}

// A GIF is made by a module of its own, which names the libraries it lacks.
QString gifSentenceFor(const QString &feature)
{
    modules::ModuleFailure why;
    EXPECT_EQ(gifModule.api(&why), nullptr);
    return why.sentenceFor(feature);
}

// GoogleTest builds a new fixture for each test, so each one starts with its own folder and its
// own movie, and the folder goes away with the fixture.
class MediaUnavailable : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the test body asks for either module. The variable belongs to the whole
        // process and stays set after the test.
        qputenv("VELLUMARK_MODULE_DIR", VELLUMARK_MODULES_WITHOUT_LIBRARIES);
        ASSERT_TRUE(dir.isValid());
        movie = dir.filePath(QStringLiteral("clip.mp4"));
        // The ffmpeg program runs as a process of its own, so the source is a real movie with
        // sound even though the module can't be opened. QProcess::execute gives a negative number
        // when the program can't be started or crashes, and the fatal check then keeps the test
        // body from running.
        ASSERT_EQ(QProcess::execute(QStringLiteral("ffmpeg"),
                                    {"-loglevel", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-f",
                                     "lavfi", "-i", "testsrc=size=160x120:rate=30:duration=2", "-c:v", "libx264",
                                     "-c:a", "aac", "-shortest", movie}),
                  0);
    }
    // Nothing but the source in the folder: no export, no temporary file.
    QStringList written() const
    {
        // Hidden is asked for so that a temporary file whose name starts with a dot is listed too.
        QStringList names = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        names.removeOne(QStringLiteral("clip.mp4"));
        return names;
    }

    QTemporaryDir dir;
    QString movie;
};

}  // namespace

TEST_F(MediaUnavailable, TheEditorIsNotOpenedAndItsPlayerAndPicturesSayWhy)
{
    const auto session = ClipEditorSession::openForEditing(movie, 30, 2);
    ASSERT_FALSE(session);
    EXPECT_EQ(session.error(), sentenceFor(QStringLiteral("The clip editor")));
    // The comparison above would hold for whatever the loader says; this one requires the sentence
    // to name a missing library.
    EXPECT_TRUE(session.error().contains(QStringLiteral("libavcodec"))) << session.error().toStdString();

    QString why;
    EXPECT_EQ(MediaSource::open(movie, &why), nullptr);
    EXPECT_EQ(why, sentenceFor(QStringLiteral("The clip editor")));

    const auto pictures = VideoFrameReader::open(movie);
    ASSERT_FALSE(pictures);
    // Here the caller gets an error code, not a sentence.
    EXPECT_EQ(pictures.error(), MediaReadError::unavailable);
}

TEST_F(MediaUnavailable, ExportsAndCaptionsFailWithTheirSentenceAndWriteNothing)
{
    ClipExportRequest request;
    request.source = movie;
    request.project = ClipProject::make(movie, 30, 2);
    for (const ClipExportFormat format : {ClipExportFormat::mp4, ClipExportFormat::gif}) {
        request.format = format;
        request.destination = dir.filePath(QStringLiteral("out.") + fileExtension(format));
        const auto exported = format == ClipExportFormat::gif ? ClipExporter::exportGIF(request)
                                                              : ClipExporter::exportVideo(request);
        // Fatal, because the lines below read error(), which needs a failed result.
        ASSERT_FALSE(exported);
        const QString feature = QStringLiteral("Save as ") + menuLabel(format);
        // The GIF pass expects the GIF module's own failure, the mp4 pass the media module's.
        const QString expected = format == ClipExportFormat::gif ? gifSentenceFor(feature) : sentenceFor(feature);
        EXPECT_EQ(ClipExporter::mediaUnavailableText(exported.error()), expected);
        // Save as shows it in the editor's status line.
        EXPECT_EQ(ClipSaveAs::failureText(exported.error(), format), expected);
    }

    const auto narration = ClipAudioExporter::exportM4A(movie, dir.filePath(QStringLiteral("sound.m4a")), request.project);
    ASSERT_FALSE(narration);
    EXPECT_EQ(narration.error(), ClipAudioExporter::ExportError::mediaUnavailable);
    EXPECT_EQ(narrationExportFailureText(narration.error()), sentenceFor(QStringLiteral("Export audio")));

    // A fixed locale keeps the request the same whatever the machine's language.
    const auto captions = autoCaptions(movie, request.project, QLocale(QLocale::English, QLocale::UnitedStates));
    ASSERT_FALSE(captions);
    EXPECT_EQ(autoCaptionsFailureText(captions.error()), sentenceFor(QStringLiteral("Captions")));

    // Checked last, so one listing covers both exports, the narration and the captions.
    EXPECT_EQ(written(), QStringList());
}
