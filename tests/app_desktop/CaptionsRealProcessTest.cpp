// The clip editor's captions row in the real program, driven as a user does:
// a movie with espeak-ng speech opened with Ctrl+O, Tools → Auto captions,
// Export SRT…, Export audio…, then Save as with Burn in on and off.
#include "app_desktop/CaptionsEditorLayout.h"
#include "app_desktop/OpenInClipEditor.h"
#include "common/MovieFrames.h"
#include "shared/SubtitleProject.h"
#include "../media/SpeechFixtures.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

using namespace realprocess;

const QString kSpoken = QStringLiteral("hello world this is a test of the captions");

// The files under the home folder whose names match.
QStringList filesNamed(const QRegularExpression &pattern)
{
    QStringList found;
    QDirIterator it(QDir::homePath(), QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (pattern.match(it.fileName()).hasMatch()) found << path;
    }
    return found;
}

QSet<QString> wordsOf(const QString &text)
{
    QSet<QString> out;
    for (const QString &w : text.toLower().split(QRegularExpression(QStringLiteral("[^a-z']+")), Qt::SkipEmptyParts))
        out.insert(w);
    return out;
}

std::optional<SubtitleProject> readCaptions(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return SubtitleProject::fromJsonBytes(f.readAll());
}

// The mean difference of two pictures over a band of rows (fractions of the height).
double bandDifference(const QImage &a, const QImage &b, double from, double to)
{
    if (a.size() != b.size() || a.isNull()) return -1;
    double sum = 0;
    long n = 0;
    for (int y = int(from * a.height()); y < int(to * a.height()); ++y)
        for (int x = 0; x < a.width(); ++x, ++n) sum += std::abs(int(a.constScanLine(y)[x]) - int(b.constScanLine(y)[x]));
    return n ? sum / double(n) : -1;
}

struct CaptionsRealProcess : ::testing::Test {
    void SetUp() override
    {
        previousFolder = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(QDir::homePath()));
    }
    void TearDown() override { QDir::setCurrent(previousFolder); }
    QString previousFolder;
};

}  // namespace

TEST_F(CaptionsRealProcess, AutoCaptionsSubRipNarrationAndBurnIn)
{
    ASSERT_TRUE(speechfixtures::speechMovie(inOpenPanelFolder(QStringLiteral("talk.mov")), 8, {{1.5, kSpoken}}));
    Input input;
    ASSERT_TRUE(input.ok()) << "needs the test desktop and libxcb-xtest";
    RealVellumark app;
    ASSERT_TRUE(app.start());

    const auto editor = openInClipEditor(app, input, QStringLiteral("talk.mov"));
    ASSERT_TRUE(editor) << "the clip editor never opened talk.mov";
    const QStringList imported = filesNamed(QRegularExpression(QStringLiteral("^Imported-talk-.*\\.mov$")));
    ASSERT_EQ(imported.size(), 1) << imported.join(QLatin1Char(' ')).toStdString();
    const QFileInfo source(imported[0]);
    const QString stem = source.completeBaseName();
    const QDir folder = source.dir();
    const QPoint client = editor->clientPixelFrame.topLeft();
    const QSize size = editor->clientPixelFrame.size();

    // Opens the Tools menu and takes its n-th enabled entry.
    const auto tools = [&](int entry, const std::optional<QString> &status) {
        const auto at = captionslayout::editorWidgetOffset(size, QStringLiteral("clipCaptionsTools"), status, true);
        ASSERT_TRUE(at.has_value());
        input.click(client + *at);
        ASSERT_TRUE(waitFor([&] { return app.popupMenuOpen(); })) << "the Tools menu never opened";
        for (int i = 0; i < entry; ++i) input.chord({XKB_KEY_Down});
        input.chord({XKB_KEY_Return});
    };

    // Auto captions: the captions file beside the movie, with source times
    // and the spoken words.
    tools(1, std::nullopt);
    const QString sidecar = SubtitleProject::sidecarURL(source.filePath());
    std::optional<SubtitleProject> made;
    ASSERT_TRUE(waitFor([&] { return (made = readCaptions(sidecar)).has_value(); }))
        << "auto captions wrote no captions file";
    ASSERT_FALSE(made->cues.empty());
    QSet<QString> heard;
    for (const auto &c : made->cues) heard += wordsOf(c.text);
    EXPECT_GE((heard & wordsOf(kSpoken)).size(), 3) << heard.values().join(QLatin1Char(' ')).toStdString();
    EXPECT_NEAR(made->cues.front().start, 1.5, 0.8);
    const QString added = QStringLiteral("Added %1 caption cue%2").arg(made->cues.size()).arg(made->cues.size() == 1 ? "" : "s");

    // Export SRT…: the dialog proposes the movie's name; the file reads back
    // with the same words and times (the writer wraps lines at 42 characters).
    tools(3, added);
    const auto srtDialog = app.settledWindow(QStringLiteral("Export captions"));
    ASSERT_TRUE(srtDialog.has_value()) << "Export SRT… opened no dialog with the keyboard: "
                                       << app.describe(QStringLiteral("Export captions"));
    input.chord({XKB_KEY_Return});
    const QString srt = folder.filePath(stem + QStringLiteral(".srt"));
    ASSERT_TRUE(waitFor([&] { return QFileInfo(srt).size() > 0; })) << "no " << srt.toStdString();
    QFile srtFile(srt);
    ASSERT_TRUE(srtFile.open(QIODevice::ReadOnly));
    const auto back = SubtitleProject::parseSRT(QString::fromUtf8(srtFile.readAll()));
    ASSERT_EQ(back.size(), made->cues.size());
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].text.simplified(), made->cues[i].text.simplified());
        EXPECT_NEAR(back[i].start, made->cues[i].start, 0.0005);
    }

    // Export audio…: the whole movie's sound as AAC in an M4A.
    tools(4, QStringLiteral("Exported ") + stem + QStringLiteral(".srt"));
    ASSERT_TRUE(app.settledWindow(QStringLiteral("Export narration audio")).has_value())
        << "Export audio… opened no dialog with the keyboard: " << app.describe(QStringLiteral("Export narration audio"));
    input.chord({XKB_KEY_Return});
    const QString m4a = folder.filePath(stem + QStringLiteral(".m4a"));
    ASSERT_TRUE(waitFor([&] { return QFileInfo(m4a).size() > 1000; })) << "no " << m4a.toStdString();
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                           QStringLiteral("stream=codec_name:format=duration"), QStringLiteral("-of"),
                                           QStringLiteral("default=noprint_wrappers=1:nokey=1"), m4a});
    probe.waitForFinished(-1);
    const QStringList facts = QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(facts.size(), 2) << facts.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(facts[0], QStringLiteral("aac"));
    EXPECT_NEAR(facts[1].toDouble(), 8.0, 0.05);

    // Save as with Burn in on, then off: only the first shows the caption.
    const QRegularExpression saved(QStringLiteral("^") + QRegularExpression::escape(stem) + QStringLiteral("-edited-.*\\.mp4$"));
    input.chord({XKB_KEY_Control_L, XKB_KEY_s});
    QStringList saves;
    ASSERT_TRUE(waitFor([&] { return (saves = filesNamed(saved)).size() == 1; })) << "Ctrl+S saved nothing";
    const QString withCaptions = saves[0];
    ASSERT_TRUE(waitFor([&] { return historyFileNames().contains(QFileInfo(withCaptions).fileName()); }));
    // The status line tells of the save, as the editor shows it now.
    const auto burnIn = captionslayout::editorWidgetOffset(
        size, QStringLiteral("clipBurnInCaptions"), QStringLiteral("Saved ") + QFileInfo(withCaptions).fileName(), true);
    ASSERT_TRUE(burnIn.has_value());
    input.click(client + *burnIn);
    // A save within the same second gets a name of its own.
    input.chord({XKB_KEY_Control_L, XKB_KEY_s});
    ASSERT_TRUE(waitFor([&] { return (saves = filesNamed(saved)).size() == 2; }))
        << "the second Ctrl+S saved nothing: " << saves.join(QLatin1Char(' ')).toStdString();
    saves.removeAll(withCaptions);
    const QString without = saves[0];
    ASSERT_TRUE(waitFor([&] { return historyFileNames().contains(QFileInfo(without).fileName()); }));

    const auto &first = made->cues.front();
    const double t = (first.start + first.end) / 2;
    const auto grey = [t](const QString &movie) {
        return moviefixtures::frameAt(movie, t).convertToFormat(QImage::Format_Grayscale8);
    };
    const QImage on = grey(withCaptions), off = grey(without), plain = grey(source.filePath());
    ASSERT_FALSE(on.isNull());
    ASSERT_FALSE(off.isNull());
    EXPECT_GT(bandDifference(on, off, 0.7, 1.0), 8.0) << "Burn in on draws the caption near the bottom";
    EXPECT_LT(bandDifference(on, off, 0.0, 0.4), 3.0) << "the rest of the picture is the same";
    if (plain.size() == off.size()) {
        EXPECT_LT(bandDifference(off, plain, 0.7, 1.0), 4.0) << "Burn in off draws nothing";
    }
}

// A caption of two lines, imported from a SubRip file through Tools →
// Import SRT…, is saved with Burn in on as two lines of text, as the
// preview shows it, not as one line run together.
TEST_F(CaptionsRealProcess, ImportedTwoLineCaptionIsBurnedInAsTwoLines)
{
    // A flat grey picture: only the caption's text is white.
    ASSERT_TRUE(speechfixtures::run(
        QStringLiteral("ffmpeg"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
         QStringLiteral("-i"), QStringLiteral("color=c=0x606060:s=640x360:r=30:d=4"), QStringLiteral("-f"),
         QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("anullsrc=r=48000:cl=mono:d=4"),
         QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
         QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-shortest"), inOpenPanelFolder(QStringLiteral("grey.mov"))}));
    Input input;
    ASSERT_TRUE(input.ok()) << "needs the test desktop and libxcb-xtest";
    RealVellumark app;
    ASSERT_TRUE(app.start());
    const auto editor = openInClipEditor(app, input, QStringLiteral("grey.mov"));
    ASSERT_TRUE(editor) << "the clip editor never opened grey.mov";
    const QStringList imported = filesNamed(QRegularExpression(QStringLiteral("^Imported-grey-.*\\.mov$")));
    ASSERT_EQ(imported.size(), 1) << imported.join(QLatin1Char(' ')).toStdString();
    const QFileInfo source(imported[0]);
    const QPoint client = editor->clientPixelFrame.topLeft();
    const QSize size = editor->clientPixelFrame.size();

    // The SubRip file where the import dialog starts: beside the movie.
    QFile srt(source.dir().filePath(QStringLiteral("two.srt")));
    ASSERT_TRUE(srt.open(QIODevice::WriteOnly));
    srt.write("1\n00:00:00,500 --> 00:00:03,500\nLine one\nline two\n");
    srt.close();

    // Tools, then its second entry, Import SRT…
    const auto tools = captionslayout::editorWidgetOffset(size, QStringLiteral("clipCaptionsTools"));
    ASSERT_TRUE(tools.has_value());
    input.click(client + *tools);
    ASSERT_TRUE(waitFor([&] { return app.popupMenuOpen(); })) << "the Tools menu never opened";
    input.chord({XKB_KEY_Down});
    input.chord({XKB_KEY_Down});
    input.chord({XKB_KEY_Return});
    const auto dialog = app.settledWindow(QStringLiteral("Import SubRip captions"));
    ASSERT_TRUE(dialog.has_value()) << "Import SRT… opened no dialog with the keyboard: "
                                    << app.describe(QStringLiteral("Import SubRip captions"));
    input.moveTo(dialog->pixelFrame.topLeft() - QPoint(0, 1));
    typeText(input, QStringLiteral("two.srt"));
    ASSERT_TRUE(waitFor([&] { return app.popupMenuOpen(); })) << "the dialog offered no completion of two.srt";
    input.chord({XKB_KEY_Return});
    const QString sidecar = SubtitleProject::sidecarURL(source.filePath());
    std::optional<SubtitleProject> captions;
    ASSERT_TRUE(waitFor([&] { return (captions = readCaptions(sidecar)).has_value(); }))
        << "the import wrote no captions file";
    ASSERT_EQ(captions->cues.size(), 1u);
    EXPECT_EQ(captions->cues.front().text, QStringLiteral("Line one\nline two"));

    // Ctrl+S saves with Burn in on (the default), once the editor has the
    // keyboard back from the dialog.
    ASSERT_TRUE(waitFor([&] { return !app.windowExists(dialog->id); })) << "the import dialog stayed up";
    ASSERT_TRUE(app.settledWindow(QString::fromLatin1(kClipEditorTitle)).has_value())
        << "the editor never had the keyboard back: " << app.describe(QString::fromLatin1(kClipEditorTitle));
    const QRegularExpression saved(QStringLiteral("^") + QRegularExpression::escape(source.completeBaseName()) +
                                   QStringLiteral("-edited-.*\\.mp4$"));
    input.chord({XKB_KEY_Control_L, XKB_KEY_s});
    QStringList saves;
    ASSERT_TRUE(waitFor([&] { return (saves = filesNamed(saved)).size() == 1; })) << "Ctrl+S saved nothing";
    ASSERT_TRUE(waitFor([&] { return historyFileNames().contains(QFileInfo(saves[0]).fileName()); }));

    // Bands of rows in the lower half with white text in them.
    const QImage frame = moviefixtures::frameAt(saves[0], 2.0).convertToFormat(QImage::Format_Grayscale8);
    ASSERT_FALSE(frame.isNull());
    int bands = 0, quiet = 2;
    for (int y = frame.height() / 2; y < frame.height(); ++y) {
        bool bright = false;
        for (int x = 0; x < frame.width() && !bright; ++x) bright = frame.constScanLine(y)[x] > 200;
        if (bright && quiet >= 2) ++bands;
        quiet = bright ? 0 : quiet + 1;
    }
    EXPECT_EQ(bands, 2) << "the caption's two lines";
}
