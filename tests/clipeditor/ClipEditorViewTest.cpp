/*
 * Drives the clip editor's widgets by object name, as a user would, and checks the outcome on the
 * labels, the hooks and the ClipEditorModel behind them. The playback and cutting tests have
 * ffmpeg write a ten second movie into a temporary directory and load it through a real
 * ClipMediaPlayer. Loading finishes while the event loop runs, so they call editorShown() and wait
 * for the player before seeking or clicking. The shortcut test needs no picture and gives the
 * model a factory that returns null. In each test the model is declared before the view built on
 * it, and so outlives it.
 */
#include "clipeditor/ClipEditorModel.h"
#include "clipeditor/ClipEditorView.h"
#include "clipeditor/ClipMediaPlayer.h"
#include "clipeditor/ClipTimelineView.h"
#include "common/GuiStallProbe.h"
#include "common/StateWait.h"

#include <QApplication>
#include <QSignalSpy>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

// Keeps the GUI event loop turning while it waits, which playback and loading need to make
// progress. The result is false when the time runs out first, so callers wrap it in ASSERT_TRUE
// where later steps depend on the state.
bool pumpUntil(const std::function<bool()> &done, int ms = statewait::untilItHolds()) { return GuiStallProbe::runUntil(done, ms); }

// Player factory handed to the model. The movie may still be loading when it returns, which is why
// the tests poll isLoading() afterwards.
std::unique_ptr<ClipPlayerControl> realPlayer(const QString &source)
{
    auto player = std::make_unique<ClipMediaPlayer>();
    player->open(source);
    return player;
}

// Writes a test picture with a 440 Hz tone, 320x240 at 30 frames a second for 10 s, and returns
// its path. The rate and length must agree with the 30 and 10.0 the tests pass to
// ClipEditorSession::open. An empty string means ffmpeg failed.
QString makeMovie(const QString &dir)
{
    const QString path = dir + QStringLiteral("/Vellumark-2026-12-16-101500.mp4");
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                  QStringLiteral("-i"), QStringLiteral("testsrc2=s=320x240:r=30:d=10"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                  QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=10"), QStringLiteral("-c:v"),
                  QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"),
                  QStringLiteral("aac"), path});
    // The -1 waits without a time limit. A missing ffmpeg makes waitForFinished return false, so
    // the exit code is read only after a run that ended.
    return ffmpeg.waitForFinished(-1) && ffmpeg.exitCode() == 0 ? path : QString();
}

}  // namespace

TEST(ClipEditorView, ShowsItsControlsAndPlaysARecordingWithTheCutSkipped)
{
    QTemporaryDir dir;
    const QString movie = makeMovie(dir.path());
    ASSERT_FALSE(movie.isEmpty());
    ClipEditorModel model(ClipEditorSession::open(movie, 30, 10.0), [](const QString &source) -> std::unique_ptr<ClipPlayerControl> {
        auto player = std::make_unique<ClipMediaPlayer>();
        player->open(source);
        return player;
    });
    bool expanded = false;
    // The first hook stays empty; the second records what the expand button reports.
    ClipEditorView view(model, {{}, [&](bool e) { expanded = e; }});
    view.resize(980, 720);
    view.show();
    model.editorShown();
    // The movie is read off the GUI thread.
    ASSERT_TRUE(pumpUntil([&] { return model.playback().player() && !model.playback().player()->isLoading(); }));
    ASSERT_NE(model.playback().player(), nullptr);

    for (const char *id : {"clipEditorView", "clipEditorToolbar", "clipHelpButton", "clipUndo", "clipRedo", "clipOpenMenu",
                           "clipExpand", "clipMute", "clipConvertMenu", "clipExportProgress", "clipDone", "clipPlayPause", "clipPlayheadLabel", "clipPreviewMode",
                           "clipKeepSummary", "clipStatus", "clipPlayerView"})
        EXPECT_TRUE(view.objectName() == QLatin1String(id) || view.findChild<QWidget *>(QLatin1String(id))) << id;
    auto *label = view.findChild<QLabel *>(QStringLiteral("clipPlayheadLabel"));
    auto *undo = view.findChild<QPushButton *>(QStringLiteral("clipUndo"));
    auto *expand = view.findChild<QPushButton *>(QStringLiteral("clipExpand"));
    EXPECT_EQ(label->text(), QStringLiteral("0:00.0 / 0:10.0"));
    EXPECT_FALSE(undo->isEnabled());
    expand->click();
    EXPECT_TRUE(expanded);
    EXPECT_EQ(expand->text(), QStringLiteral("Shrink"));

    // Cut out 2…5 s, play from 1.5 s in the edited preview: the playhead
    // runs up to the cut and goes on from 5 s.
    ClipProject edit = model.project();
    // The cut goes into a copy of the project and reaches the model through applyEdit, which also
    // makes the undo step checked below.
    edit.addCutout(2, 5);
    model.applyEdit(edit);
    EXPECT_TRUE(undo->isEnabled());
    model.playback().seek(true, 1.5);
    std::vector<double> seen;
    // Collects the playhead at every change the model announces, so a brief stop inside the cut
    // would be caught even between two polls.
    QObject::connect(&model, &ClipEditorModel::changed, [&] { seen.push_back(model.playhead()); });
    view.findChild<QPushButton *>(QStringLiteral("clipPlayPause"))->click();
    // Reaching 5.3 takes about 0.8 s of playback, 1.5 to 2 and then 5 to 5.3, because the cut is
    // skipped.
    ASSERT_TRUE(pumpUntil([&] { return model.playhead() > 5.3; }));
    // Both start values fail the checks below if no sample lands on their side of the cut.
    double before = 0, after = 99;
    for (double t : seen) {
        // Samples of 1.53, 1.97, 5.0 and 5.03 give before = 1.97 and after = 5.0. A stray 2.4
        // would become after and fail.
        if (t < 2.0) before = std::max(before, t);
        if (t >= 2.0) after = std::min(after, t);
    }
    // How close to the cut the last frame before it shows depends on how
    // often the machine lets playback tick; the skip's place is the unit
    // tests' business.
    EXPECT_GT(before, 1.5) << "it played on towards the cut";
    EXPECT_NEAR(after, 5.0, 0.001) << "nothing between the cut's ends is shown";
    EXPECT_NE(label->text(), QStringLiteral("0:00.0 / 0:10.0"));
    view.findChild<QPushButton *>(QStringLiteral("clipPlayPause"))->click();
    EXPECT_FALSE(model.playback().isPlaying());

    // Undo through the toolbar says so on the status line.
    undo->click();
    EXPECT_EQ(view.findChild<QLabel *>(QStringLiteral("clipStatus"))->text(), QStringLiteral("Undone"));
    bool closed = false;
    QObject::connect(&model, &ClipEditorModel::closeRequested, [&] { closed = true; });
    view.findChild<QPushButton *>(QStringLiteral("clipDone"))->click();
    EXPECT_TRUE(closed);
}

TEST(ClipEditorView, CutsAreMadeWithTheButtonsAndShownOnTheTimeline)
{
    QTemporaryDir dir;
    const QString movie = makeMovie(dir.path());
    ASSERT_FALSE(movie.isEmpty());
    ClipEditorModel model(ClipEditorSession::open(movie, 30, 10.0), realPlayer);
    ClipEditorView view(model, {});
    view.resize(980, 720);
    view.show();
    model.editorShown();
    // The movie is read off the GUI thread.
    ASSERT_TRUE(pumpUntil([&] { return model.playback().player() && !model.playback().player()->isLoading(); }));
    ASSERT_NE(model.playback().player(), nullptr);
    // Looks up the common button base class, since clipCutsMenu is a QToolButton and others may be
    // another kind. A wrong name yields null.
    const auto find = [&](const char *id) { return view.findChild<QAbstractButton *>(QLatin1String(id)); };
    auto *timeline = view.findChild<ClipTimelineView *>(QStringLiteral("clipTimeline"));
    auto *status = view.findChild<QLabel *>(QStringLiteral("clipStatus"));
    ASSERT_TRUE(timeline);
    EXPECT_EQ(view.findChild<QLabel *>(QStringLiteral("clipTrimLegend"))->text(),
              QStringLiteral("Blue = keep · red appears when you trim or cut"));
    // isHidden() reports the widget's own hidden state, whatever its parents show.
    EXPECT_TRUE(find("clipCutEnd")->isHidden());
    EXPECT_TRUE(find("clipCutsMenu")->isHidden());

    model.playback().seek(true, 3);
    find("clipCutStart")->click();
    EXPECT_EQ(find("clipCutStart")->text(), QStringLiteral("Cancel cut"));
    EXPECT_FALSE(find("clipCutEnd")->isHidden());
    model.playback().seek(true, 6);
    find("clipCutEnd")->click();
    EXPECT_EQ(status->text(), QStringLiteral("Cut out 0:03.0–0:06.0"));
    EXPECT_EQ(find("clipCutStart")->text(), QStringLiteral("Start cut"));
    EXPECT_EQ(find("clipCutsMenu")->text(), QStringLiteral("1 cut"));
    int bands = 0;
    for (const auto &e : timeline->elements()) bands += e.identifier == QLatin1String("clipCutoutMarker");
    EXPECT_EQ(bands, 1);

    // The edited preview keeps the playhead out of the cut: asked for 4 s it
    // lands on the cut's end, where the cut can still be removed.
    model.playback().seek(true, 4);
    EXPECT_NEAR(model.playhead(), 6, 1e-9);
    EXPECT_FALSE(find("clipRemoveCut")->isHidden());

    // Dragging the in-handle from 0 to about 1 s is one undo step.
    const size_t steps = model.history().undoStack.size();
    const int y = int(ClipTimelineView::kTopMargin + ClipTimelineView::kTrackHeight / 2);
    const int oneSecond = int(timeline->xForTime(1.0));
    // The pointer travels exactly oneSecond pixels, from 2 to oneSecond + 2. Positions are whole
    // pixels, hence the 0.05 s tolerance on trimIn.
    QTest::mousePress(timeline, Qt::LeftButton, {}, {2, y});
    // Two moves are sent so that an undo step per move would overshoot steps + 1.
    QTest::mouseMove(timeline, {oneSecond / 2, y});
    QTest::mouseMove(timeline, {oneSecond + 2, y});
    QTest::mouseRelease(timeline, Qt::LeftButton, {}, {oneSecond + 2, y});
    EXPECT_NEAR(model.project().trimIn, 1.0, 0.05);
    EXPECT_EQ(model.history().undoStack.size(), steps + 1);
    EXPECT_EQ(view.findChild<QLabel *>(QStringLiteral("clipTrimLegend"))->text(), QStringLiteral("Blue = keep · red = cut out"));
    EXPECT_EQ(view.findChild<QLabel *>(QStringLiteral("clipTrimInTime"))->text(), formatClipTime(model.project().trimIn));

    // Runs only when CLIP_EDITOR_SHOT names a picture file to write. Its extra trim and cuts stay
    // in the model, so the checks below must hold with and without them.
    if (const QByteArray shot = qgetenv("CLIP_EDITOR_SHOT"); !shot.isEmpty()) {
        model.playback().seek(true, 7.5);
        ClipProject more = model.project();
        more.trimOut = 9.2;
        more.addCutout(7.9, 8.4);
        more.pendingCutStart = 6.6;
        model.applyEdit(more);
        // The cast is valid because realPlayer creates nothing but ClipMediaPlayer.
        auto *player = static_cast<ClipMediaPlayer *>(model.playback().player());
        // The spy is attached before the seek so that the new frame's signal cannot be missed.
        QSignalSpy shown(player, &ClipMediaPlayer::frameChanged);
        model.playback().seek(true, 7.5);
        pumpUntil([&] { return !shown.isEmpty(); });  // the frame at 7.5 s is on screen
        view.grab().save(QString::fromLocal8Bit(shot));
    }

    // While a file is written the row is off as a whole.
    model.setExporting(true, 0.2);
    EXPECT_FALSE(find("clipSetStart")->isEnabled());
    EXPECT_FALSE(find("clipResetTrim")->isEnabled());
    // Exporting has to end here, as click() does nothing on a disabled button and clipResetTrim is
    // clicked below.
    model.setExporting(false);

    QMenu *menu = static_cast<QToolButton *>(find("clipCutsMenu"))->menu();
    // Stops the test before front() is called on an empty list.
    ASSERT_GE(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().front()->objectName(), QStringLiteral("clipRemoveCutItem"));
    EXPECT_TRUE(menu->actions().front()->text().startsWith(QStringLiteral("Remove 0:03.0–0:06.0")));
    menu->actions().front()->trigger();
    EXPECT_EQ(status->text(), QStringLiteral("Removed cut 0:03.0–0:06.0"));

    // Clears the trim of about 1 s left by the drag as well as the cuts.
    find("clipResetTrim")->click();
    EXPECT_EQ(status->text(), QStringLiteral("Trim and cuts reset"));
    EXPECT_TRUE(find("clipCutsMenu")->isHidden());
    EXPECT_EQ(model.project().trimIn, 0);
}

// Ctrl+S is the "MP4 (H.264)" entry's shortcut, shown beside it in the Save
// as menu, and it saves from wherever the focus is in the editor: one press,
// one save. It does nothing while an export runs.
TEST(ClipEditorView, CtrlSSavesAsMP4Once)
{
    ClipEditorSession session;
    session.id = QUuid::createUuid();
    // No movie exists at this path; the project gets its rate and length as plain numbers.
    session.sourceURL = QStringLiteral("/nowhere/clip.mp4");
    session.project = ClipProject::make(session.sourceURL, 30, 10);
    ClipEditorModel model(session, [](const QString &) -> std::unique_ptr<ClipPlayerControl> { return nullptr; });
    std::vector<ClipExportFormat> saves;
    ClipEditorView::Hooks hooks;
    hooks.saveAs = [&](ClipExportFormat format) { saves.push_back(format); };
    ClipEditorView view(model, hooks);
    view.resize(980, 720);
    view.show();
    // Qt fires window shortcuts only in the active window, so the key presses must wait for
    // activation.
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view, statewait::untilItHolds()));

    auto *entry = view.findChild<QAction *>(QStringLiteral("clipSaveAsMP4"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), QStringLiteral("MP4 (H.264)"));
    EXPECT_EQ(entry->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));

    const QStringList focusPlaces{QStringLiteral("clipDone"), QStringLiteral("clipPreviewMode")};
    for (const QString &place : focusPlaces) {
        SCOPED_TRACE(place.toStdString());
        auto *focus = view.findChild<QWidget *>(place);
        ASSERT_NE(focus, nullptr);
        focus->setFocus();
        saves.clear();
        QTest::keyClick(focus, Qt::Key_S, Qt::ControlModifier);
        // Comparing the whole list catches a shortcut that fires twice as well as one that does
        // not fire.
        EXPECT_EQ(saves, std::vector<ClipExportFormat>{ClipExportFormat::mp4});
    }

    model.setExporting(true, 0.3);
    // The last round of the loop left one entry, which would hide the result here.
    saves.clear();
    QTest::keyClick(&view, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(saves.empty());
}
