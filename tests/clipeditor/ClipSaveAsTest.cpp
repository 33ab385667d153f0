/*
 * Runs real saves through ClipSaveAs on movies generated with ffmpeg, then checks the files, the
 * model's status text and the history items that result. The fixture ties a ClipEditorModel and a
 * ClipSaveAs together: the saver gets the model by reference, a target folder, a history callback
 * and a frozen clock. Tests edit the model, start a save and pump events until the saver reports
 * back. Failed, refused and cancelled saves must leave the folder empty, the history untouched and
 * the model no longer exporting.
 */
#include "clipeditor/ClipEditorModel.h"
#include "clipeditor/ClipEditorView.h"
#include "clipeditor/ClipSaveAs.h"
#include "clipeditor/MediaSource.h"
#include "common/GuiStallProbe.h"
#include "common/SmallDisk.h"
#include "common/StateWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

bool pumpUntil(const std::function<bool()> &done, int ms = statewait::untilItHolds()) { return GuiStallProbe::runUntil(done, ms); }

// Blocks until ffmpeg exits and returns the path, or an empty string if ffmpeg can't start or
// exits with an error, so callers test for empty. The sine input gives the movie a sound track,
// which the saved copy is later checked for.
QString makeMovie(const QString &path, int seconds = 10)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                  QStringLiteral("-i"), QStringLiteral("testsrc2=s=160x120:r=30:d=%1").arg(seconds), QStringLiteral("-f"),
                  QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=%1").arg(seconds),
                  QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                  QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"),
                  QStringLiteral("aac"), path});
    return ffmpeg.waitForFinished(-1) && ffmpeg.exitCode() == 0 ? path : QString();
}

// The clock of these tests. Its time of day, 14:05:09, is the 140509 in the expected file names.
const QDateTime kAt(QDate(2026, 12, 16), QTime(14, 5, 9));

}  // namespace

TEST(ClipSaveAs, NamesFollowTheSourceWithOneEditedPartAndTheNewTime)
{
    QTemporaryDir dir;
    // The source's folder and extension are dropped and the new time is appended. Earlier edited
    // parts go first, however many there are: clip-edited-101010-edited-111111 becomes
    // clip-edited-140509. A time in the source's own name, such as 093000, stays, and {mode} turns
    // into the word capture.
    struct Case {
        QString source;
        ClipExportFormat format;
        QString expected;
    } cases[] = {
        {QStringLiteral("/r/Vellumark-2025-01-31-093000.mp4"), ClipExportFormat::mov, QStringLiteral("Vellumark-2025-01-31-093000-edited-140509.mov")},
        {QStringLiteral("/r/clip-edited-101010-edited-111111.mp4"), ClipExportFormat::mp4, QStringLiteral("clip-edited-140509.mp4")},
        {QStringLiteral("/r/{mode} take.mp4"), ClipExportFormat::gif, QStringLiteral("capture take-edited-140509.gif")},
        {QStringLiteral("/r/Shot.mp4"), ClipExportFormat::m4v, QStringLiteral("Shot-edited-140509.m4v")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QFileInfo(ClipSaveAs::destinationFor(c.source, c.format, dir.path(), kAt)).fileName(), c.expected)
            << c.source.toStdString();
    const QString colon = QFileInfo(ClipSaveAs::destinationFor(QStringLiteral("/r/a:b.mp4"), ClipExportFormat::mp4, dir.path(), kAt)).fileName();
    EXPECT_FALSE(colon.contains(QLatin1Char(':'))) << colon.toStdString();
}

struct SaveFixture : ::testing::Test {
    QTemporaryDir dir;
    QString movie;
    QString folder;
    std::vector<HistoryItem> history;
    // Declared before the saver because members are destroyed in reverse order: the saver, built
    // on a reference to this model, has to go first.
    std::unique_ptr<ClipEditorModel> model;
    std::unique_ptr<ClipSaveAs> saver;
    void SetUp() override
    {
        // An assertion that fails in SetUp keeps the test body from running, so no test starts
        // without its movie.
        movie = makeMovie(dir.filePath(QStringLiteral("Rec.mp4")));
        ASSERT_FALSE(movie.isEmpty());
        folder = dir.filePath(QStringLiteral("Recordings"));
        open(movie);
    }
    // Swaps in a new model and saver for another source. The old saver is dropped before its model
    // is replaced, so it is never left with a dangling reference. The history list is not cleared,
    // so later checks on it also cover saves made before the swap.
    void open(const QString &source)
    {
        saver.reset();
        model = std::make_unique<ClipEditorModel>(ClipEditorSession::open(source, 30, 10.0), ClipEditorModel::PlayerFactory{});
        ClipSaveAs::Target target;
        target.recordingsFolder = folder;
        target.addHistoryItem = [this](const HistoryItem &item) { history.push_back(item); };
        // Time stands still, so two saves in one test always fall in the same second and ask for
        // the same name.
        target.now = [] { return kAt; };
        saver = std::make_unique<ClipSaveAs>(*model, target);
    }
    // Starts a save and waits for its outcome; true means finished arrived with success before the
    // wait ran out. If progress is given, it collects the model's progress at each change while an
    // export is running, so a value set after the export ends is not in the list.
    bool save(ClipExportFormat format, std::vector<double> *progress = nullptr)
    {
        std::optional<bool> result;
        auto c1 = QObject::connect(saver.get(), &ClipSaveAs::finished, [&](bool saved) { result = saved; });
        auto c2 = QObject::connect(model.get(), &ClipEditorModel::changed, [&] {
            if (progress && model->isExporting()) progress->push_back(model->exportProgress());
        });
        saver->start(format);
        const bool ran = pumpUntil([&] { return result.has_value() || !saver->isRunning(); });
        // The saver may stop running before finished is delivered, which ends the first wait
        // without a result. This second wait gives the signal time to arrive.
        pumpUntil([&] { return result.has_value(); });
        // Both lambdas refer to locals of this call, so a signal arriving after the return would
        // write to dead stack memory unless they are disconnected.
        QObject::disconnect(c1);
        QObject::disconnect(c2);
        return ran && result.value_or(false);
    }
    // Hidden files count too, so a leftover temporary file with a leading dot fails the emptiness
    // checks. A folder that doesn't exist gives an empty list.
    QStringList written() const { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }
};

TEST_F(SaveFixture, SavesTheKeptPartsAddsAHistoryItemAndNamesASecondSaveInTheSameSecond)
{
    ClipProject edit = model->project();
    // Cutting 2 to 5 out of ten seconds leaves 7. The encoded file may be off by 0.1 s, but the
    // history item has to carry 7 almost exactly.
    edit.addCutout(2, 5);
    model->applyEdit(edit);
    std::vector<double> progress;
    ASSERT_TRUE(save(ClipExportFormat::mp4, &progress));
    const QString first = QDir(folder).filePath(QStringLiteral("Rec-edited-140509.mp4"));
    ASSERT_TRUE(QFileInfo::exists(first)) << written().join(QLatin1Char(' ')).toStdString();
    const auto probe = MediaSource::open(first);
    ASSERT_TRUE(probe);
    EXPECT_NEAR(probe->probe().duration, 7.0, 0.1);
    EXPECT_TRUE(probe->probe().hasAudio);
    EXPECT_EQ(model->statusText(), QStringLiteral("Saved Rec-edited-140509.mp4"));
    EXPECT_FALSE(model->isExporting());
    ASSERT_FALSE(progress.empty());
    // Equal neighbours pass; only a step backwards fails.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].kind, CaptureKind::recording);
    EXPECT_EQ(history[0].fileName, QStringLiteral("Rec-edited-140509.mp4"));
    EXPECT_EQ(history[0].sourceFileName, QStringLiteral("Rec.mp4"));
    EXPECT_NEAR(history[0].durationSeconds.value_or(0), 7.0, 1e-9);

    ASSERT_TRUE(save(ClipExportFormat::mp4));
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("Rec-edited-140509-2.mp4"))));
    EXPECT_EQ(history.size(), 2u);
}

TEST_F(SaveFixture, GifProgressEndsAtOne)
{
    std::vector<double> progress;
    ASSERT_TRUE(save(ClipExportFormat::gif, &progress));
    // Read once the save is over, which is why 1.0 is expected here while the values collected
    // during the export must all be 0.
    EXPECT_DOUBLE_EQ(model->exportProgress(), 1.0);
    for (double p : progress) EXPECT_EQ(p, 0.0) << "a GIF reports no progress while it runs";
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("Rec-edited-140509.gif"))));
}

TEST_F(SaveFixture, NothingToSaveAndFailedSavesLeaveNoFileAndSaySo)
{
    ClipProject none = model->project();
    // Leaves a hundredth of a second between the trim points, too little to be exported.
    none.trimOut = none.trimIn + 0.01;
    model->applyEdit(none);
    // Called directly, with no events pumped before the checks, so the refusal and its message
    // have to come from within start().
    saver->start(ClipExportFormat::mp4);
    EXPECT_FALSE(model->isExporting()) << "a refused save never locks the editor";
    EXPECT_EQ(model->statusText(), model->project().exportValidationMessage().value_or(QString()));
    EXPECT_TRUE(written().isEmpty());

    // The source is gone by the time the user saves.
    open(dir.filePath(QStringLiteral("Gone.mp4")));
    EXPECT_FALSE(save(ClipExportFormat::mov));
    EXPECT_EQ(model->statusText(), QStringLiteral("Couldn’t save as MOV (QuickTime)"));
    EXPECT_FALSE(model->isExporting());
    EXPECT_TRUE(written().isEmpty()) << written().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(history.empty());
}

// A disk that fills up during Save as: the status line says so as a
// recording would, and nothing of the save is left.
TEST_F(SaveFixture, AFullDiskIsSaidPlainly)
{
    // The 64 KiB limit applies to the folder the saves go to and is too small for the ten-second
    // movie. As a local, the disk is destroyed before the fixture's temporary directory is
    // removed.
    SmallDisk disk(folder, 64 * 1024);
    ASSERT_TRUE(disk.mounted()) << disk.skipReason().toStdString();
    EXPECT_FALSE(save(ClipExportFormat::mp4));
    EXPECT_EQ(model->statusText().toStdString(),
              "The disk is full — couldn’t save as MP4 (H.264). Free some space, then try again.");
    EXPECT_FALSE(model->isExporting());
    EXPECT_TRUE(written().isEmpty()) << written().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(history.empty());
}

// Cancel on the export's progress stops a Save as and an Export audio alike:
// the editor is free again, the status line says the export was cancelled
// and no file of it is left.
TEST_F(SaveFixture, CancelOnTheProgressStopsSaveAsAndExportAudio)
{
    // Long enough that either export is still running when Cancel is clicked.
    const QString longMovie = makeMovie(dir.filePath(QStringLiteral("Long.mp4")), 300);
    ASSERT_FALSE(longMovie.isEmpty());
    open(longMovie);
    // Built after open(), which replaces the model; a view made earlier would refer to the
    // destroyed one. Being a local, it also goes away before the fixture's model.
    ClipEditorView view(*model, {});
    view.resize(900, 640);
    view.show();
    auto *cancel = view.findChild<QPushButton *>(QStringLiteral("clipExportCancel"));
    ASSERT_TRUE(cancel);
    const QString narration = dir.filePath(QStringLiteral("Long.m4a"));
    // A save's temporary file has grown: frames are going in.
    const auto saving = [&] {
        // Hidden files are included, so a temporary file counts while it grows. The folder starts
        // empty, so a file over 50000 bytes can only come from the running save.
        for (const QString &name : written())
            if (QFileInfo(QDir(folder).filePath(name)).size() > 50000) return true;
        return false;
    };
    struct Case {
        const char *name;
        std::function<void()> start;
        std::function<bool()> underWay;
        QString cancelled;
    };
    const Case cases[] = {
        {"Save as MP4", [&] { saver->start(ClipExportFormat::mp4); }, saving, QStringLiteral("Save as MP4 (H.264) cancelled")},
        // Its progress has moved: the sound is being read.
        {"Export audio", [&] { model->exportNarrationAudio(narration); }, [&] { return model->exportProgress() > 0.06; },
         QStringLiteral("Export audio cancelled")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.start();
        // Also stops when the export ends early, so a quick finish fails at the next assertion
        // instead of using up the whole wait. The model must already be exporting when start
        // returns, or this wait would end at once.
        ASSERT_TRUE(pumpUntil([&] { return !model->isExporting() || c.underWay(); }));
        ASSERT_TRUE(model->isExporting()) << "the export ended before Cancel could be clicked";
        ASSERT_TRUE(cancel->isVisible());
        cancel->click();
        // Cancelling may take a while to complete, and the next case must not start while this
        // export still holds the model.
        ASSERT_TRUE(pumpUntil([&] { return !model->isExporting(); }));
        EXPECT_EQ(model->statusText().toStdString(), c.cancelled.toStdString());
    }
    EXPECT_TRUE(written().isEmpty()) << written().join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(QFileInfo::exists(narration));
    // The narration goes to the temporary directory itself, which written() does not look at, so
    // its leftovers are searched for here.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral(".*vellumark-tmp*")}, QDir::Files | QDir::Hidden), QStringList());
    EXPECT_TRUE(history.empty());
}
