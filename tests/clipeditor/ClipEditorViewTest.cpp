#include "clipeditor/ClipEditorModel.h"
#include "clipeditor/ClipEditorView.h"
#include "clipeditor/ClipMediaPlayer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

template <typename Done>
bool pumpUntil(Done done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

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
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0 ? path : QString();
}

}  // namespace

TEST(ClipEditorView, ShowsItsControlsAndPlaysARecordingWithTheCutSkipped)
{
    QTemporaryDir dir;
    const QString movie = makeMovie(dir.path());
    ASSERT_FALSE(movie.isEmpty());
    ClipEditorModel model(ClipEditorSession::open(movie, 30, 10.0), [](const QString &source) -> std::unique_ptr<ClipPlayerControl> {
        auto player = std::make_unique<ClipMediaPlayer>();
        if (!player->open(source)) return nullptr;
        return player;
    });
    bool expanded = false;
    ClipEditorView view(model, {{}, [&](bool e) { expanded = e; }});
    view.resize(980, 720);
    view.show();
    model.editorShown();
    ASSERT_NE(model.player(), nullptr);

    for (const char *id : {"clipEditorView", "clipEditorToolbar", "clipHelpButton", "clipUndo", "clipRedo", "clipOpenMenu",
                           "clipExpand", "clipMute", "clipDone", "clipPlayPause", "clipPlayheadLabel", "clipPreviewMode",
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
    edit.addCutout(2, 5);
    model.applyEdit(edit);
    EXPECT_TRUE(undo->isEnabled());
    model.seek(true, 1.5);
    std::vector<double> seen;
    QObject::connect(&model, &ClipEditorModel::changed, [&] { seen.push_back(model.playhead()); });
    view.findChild<QPushButton *>(QStringLiteral("clipPlayPause"))->click();
    ASSERT_TRUE(pumpUntil([&] { return model.playhead() > 5.3; }, 6000));
    double before = 0, after = 99;
    for (double t : seen) {
        if (t < 2.0) before = std::max(before, t);
        if (t >= 2.0) after = std::min(after, t);
    }
    EXPECT_GT(before, 1.85);
    EXPECT_NEAR(after, 5.0, 0.001) << "nothing between the cut's ends is shown";
    EXPECT_NE(label->text(), QStringLiteral("0:00.0 / 0:10.0"));
    view.findChild<QPushButton *>(QStringLiteral("clipPlayPause"))->click();
    EXPECT_FALSE(model.isPlaying());

    // Undo through the toolbar says so on the status line.
    undo->click();
    EXPECT_EQ(view.findChild<QLabel *>(QStringLiteral("clipStatus"))->text(), QStringLiteral("Undone"));
    bool closed = false;
    QObject::connect(&model, &ClipEditorModel::closeRequested, [&] { closed = true; });
    view.findChild<QPushButton *>(QStringLiteral("clipDone"))->click();
    EXPECT_TRUE(closed);
}
