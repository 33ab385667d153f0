// The clip editor's Save as and Export audio in the real program, driven as a
// user does: a movie opened with Ctrl+O, saved with Ctrl+S, the program
// killed or quit while a save or an audio export runs.
#include "app_desktop/CaptionsEditorLayout.h"
#include "app_desktop/OpenInClipEditor.h"

#include <QDirIterator>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

namespace {

using namespace realprocess;

// Whether a file name is that of a save of the movie `stem` (imported as
// "Imported-<stem>-<stamp>.mp4", saved as "…-edited-<time>.mp4").
bool isSaveOf(const QString &name, const QString &stem)
{
    return name.contains(QStringLiteral("Imported-") + stem + QLatin1Char('-')) && name.contains(QStringLiteral("-edited-"));
}

// Every file under the home folder, hidden ones included, that is a save of `stem`.
QStringList savesOf(const QString &stem)
{
    QStringList found;
    QDirIterator it(QDir::homePath(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (isSaveOf(it.fileName(), stem)) found << path;
    }
    return found;
}

bool isHidden(const QString &path) { return QFileInfo(path).fileName().startsWith(QLatin1Char('.')); }

// A save of `stem` under way: its file exists and frames are going in.
std::optional<QString> saveUnderWay(const QString &stem)
{
    std::optional<QString> found;
    waitFor([&] {
        for (const QString &path : savesOf(stem))
            if (QFileInfo(path).size() > 100000) found = path;
        return found.has_value();
    });
    return found;
}

// The test desktop's home is the working folder, so that the open panel
// starts where the movies are; the umask is one a user may have.
struct ClipExportRealProcess : ::testing::Test {
    void SetUp() override
    {
        previousFolder = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(QDir::homePath()));
        previousUmask = ::umask(0002);
    }
    void TearDown() override
    {
        ::umask(previousUmask);
        QDir::setCurrent(previousFolder);
    }
    QString previousFolder;
    mode_t previousUmask = 0;
};

}  // namespace

// One Ctrl+S saves the movie as MP4 with the mode of any new file of the
// user's; a Save as killed mid-way leaves only a hidden file that the next
// start removes; quitting during a Save as ends it at once and leaves nothing.
TEST_F(ClipExportRealProcess, SaveAsIsOneCtrlSAndNeverLeavesAPartialFile)
{
    ASSERT_TRUE(makeMovie(inOpenPanelFolder(QStringLiteral("short.mp4")), QStringLiteral("320x240"), 2));
    ASSERT_TRUE(makeMovie(inOpenPanelFolder(QStringLiteral("long.mp4")), QStringLiteral("1280x720"), 20));
    Input input;
    ASSERT_TRUE(input.ok()) << "needs the test desktop and libxcb-xtest";

    {
        RealVellumark app;
        ASSERT_TRUE(app.start());
        const auto editor = openInClipEditor(app, input, QStringLiteral("short.mp4"));
        ASSERT_TRUE(editor.has_value()) << "the clip editor never opened short.mp4";
        input.chord({XKB_KEY_Control_L, XKB_KEY_s});
        QString saved;
        ASSERT_TRUE(waitFor([&] {
            for (const QString &name : historyFileNames())
                if (isSaveOf(name, QStringLiteral("short"))) saved = name;
            return !saved.isEmpty();
        })) << "Ctrl+S saved nothing into the history";
        const QStringList files = savesOf(QStringLiteral("short"));
        ASSERT_EQ(files.size(), 1) << files.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(QFileInfo(files[0]).fileName(), saved);
        EXPECT_TRUE(saved.endsWith(QStringLiteral(".mp4")));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(files[0]).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0664u) << std::oct << (st.st_mode & 07777);

        // Done, then a long movie's Save as, and the program killed during it.
        input.chord({XKB_KEY_Escape});
        ASSERT_TRUE(waitFor([&] { return !app.windowExists(editor->id); })) << "Escape left the editor open";
        ASSERT_TRUE(openInClipEditor(app, input, QStringLiteral("long.mp4")).has_value())
            << "the clip editor never opened long.mp4";
        input.chord({XKB_KEY_Control_L, XKB_KEY_s});
        const auto partial = saveUnderWay(QStringLiteral("long"));
        ASSERT_TRUE(partial.has_value()) << "the Save as never started writing";
        ASSERT_EQ(::kill(pid_t(app.pid()), SIGKILL), 0);
        app.waitForExit();
        // What the killed run left: one hidden file, nothing that looks like a movie.
        const QStringList left = savesOf(QStringLiteral("long"));
        ASSERT_EQ(left.size(), 1) << left.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(isHidden(left[0])) << left[0].toStdString();
    }

    RealVellumark app;
    ASSERT_TRUE(app.start());
    // The start-up sweep removes what the killed run left.
    EXPECT_TRUE(waitFor([] { return savesOf(QStringLiteral("long")).isEmpty(); }))
        << savesOf(QStringLiteral("long")).join(QLatin1Char(' ')).toStdString();

    // Quitting during a Save as cancels it: the program ends, and neither a
    // file nor a history entry of that save is left.
    ASSERT_TRUE(openInClipEditor(app, input, QStringLiteral("long.mp4")).has_value())
        << "the clip editor never opened long.mp4 again";
    input.chord({XKB_KEY_Control_L, XKB_KEY_s});
    ASSERT_TRUE(saveUnderWay(QStringLiteral("long")).has_value()) << "the second Save as never started writing";
    ASSERT_TRUE(app.requestQuit(QuitWay::ctrlQ, input));
    EXPECT_EQ(app.waitForExit(), 0);
    EXPECT_TRUE(savesOf(QStringLiteral("long")).isEmpty()) << savesOf(QStringLiteral("long")).join(QLatin1Char(' ')).toStdString();
    for (const QString &name : historyFileNames()) EXPECT_FALSE(isSaveOf(name, QStringLiteral("long"))) << name.toStdString();
}

// Quitting during Export audio… of an hour-long clip cancels the export: the
// program ends without finishing it, and neither the narration file nor a
// temporary file of it is left.
TEST_F(ClipExportRealProcess, QuittingDuringANarrationExportCancelsIt)
{
    // An hour of sound under a tiny picture: the export reads, resamples
    // and encodes all of it, far longer than a quit takes.
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                  QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc2=s=64x64:r=1:d=3600"),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("sine=frequency=440:sample_rate=8000:duration=3600"), QStringLiteral("-c:v"),
                  QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                  QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                  inOpenPanelFolder(QStringLiteral("hour.mp4"))});
    ASSERT_TRUE(ffmpeg.waitForFinished(-1) && ffmpeg.exitCode() == 0);
    Input input;
    ASSERT_TRUE(input.ok()) << "needs the test desktop and libxcb-xtest";
    RealVellumark app;
    ASSERT_TRUE(app.start());
    const auto editor = openInClipEditor(app, input, QStringLiteral("hour.mp4"));
    ASSERT_TRUE(editor.has_value()) << "the clip editor never opened hour.mp4";
    QString source;
    QDirIterator it(QDir::homePath(), {QStringLiteral("Imported-hour-*.mp4")}, QDir::Files, QDirIterator::Subdirectories);
    if (it.hasNext()) source = it.next();
    ASSERT_FALSE(source.isEmpty()) << "the import of hour.mp4 is nowhere under the home folder";
    const QFileInfo imported(source);

    // Tools → Export audio… (without captions its third enabled entry), Enter
    // in the dialog: the narration goes beside the movie.
    const auto tools = captionslayout::editorWidgetOffset(editor->clientPixelFrame.size(),
                                                          QStringLiteral("clipCaptionsTools"), std::nullopt, true);
    ASSERT_TRUE(tools.has_value());
    input.click(editor->clientPixelFrame.topLeft() + *tools);
    ASSERT_TRUE(waitFor([&] { return app.popupMenuOpen(); })) << "the Tools menu never opened";
    for (int i = 0; i < 3; ++i) input.chord({XKB_KEY_Down});
    input.chord({XKB_KEY_Return});
    const QString dialogTitle = QStringLiteral("Export narration audio");
    const auto dialog = app.settledWindow(dialogTitle);
    ASSERT_TRUE(dialog.has_value()) << "Export audio… opened no dialog with the keyboard: " << app.describe(dialogTitle);
    input.chord({XKB_KEY_Return});
    ASSERT_TRUE(waitFor([&] { return !app.windowExists(dialog->id); })) << "Enter left the export dialog up";

    ASSERT_TRUE(app.requestQuit(QuitWay::ctrlQ, input));
    // A generous deadline: the quit's speed belongs to the benchmarks; an
    // export that is waited for instead ends with its file in place.
    EXPECT_EQ(app.waitForExit(), 0);
    const QString narration = imported.dir().filePath(imported.completeBaseName() + QStringLiteral(".m4a"));
    EXPECT_FALSE(QFileInfo::exists(narration)) << "the export ran to its end before the program quit";
    const QStringList temporary = imported.dir().entryList(
        {QLatin1Char('.') + imported.completeBaseName() + QStringLiteral(".m4a.vellumark-tmp-*")}, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(temporary.isEmpty()) << temporary.join(QLatin1Char(' ')).toStdString();
}
