// The clip editor as the application opens it: once it is closed, or
// replaced by another clip, its sheet, its model and its player (with the
// decoding and sound threads) are gone, and what they held is given back.
#include "app/coordinator/PublishedState.h"
#include "app/hosts/ClipEditorSheetHost.h"
#include "capture/FreedMemory.h"
#include "clipeditor/ClipEditorModel.h"
#include "clipeditor/ClipMediaPlayer.h"
#include "common/GuiStallProbe.h"
#include "platform/SettingsStore.h"

#include <QDialog>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

bool makeMovie(const QString &path)
{
    return QProcess::execute(QStringLiteral("ffmpeg"),
                             {"-loglevel", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-f", "lavfi",
                              "-i", "testsrc=size=320x240:rate=30:duration=2", "-c:v", "libx264", "-c:a", "aac",
                              "-shortest", path}) == 0;
}

// The open editor's parts, watched for their end.
struct OpenEditor {
    QPointer<QDialog> sheet;
    QPointer<ClipEditorModel> model;
    QPointer<ClipMediaPlayer> player;
    bool gone() const { return sheet.isNull() && model.isNull() && player.isNull(); }
};

// The editor on `movie`, once its player has read the movie.
std::optional<OpenEditor> editorOn(ClipEditorSheetHost &host, const QString &movie)
{
    const auto ready = [&] {
        ClipEditorModel *model = host.model();
        return model && model->session().sourceURL == movie && model->playback().player() &&
               !model->playback().player()->isLoading();
    };
    if (!GuiStallProbe::runUntil(ready)) return std::nullopt;
    return OpenEditor{host.sheet(), host.model(), dynamic_cast<ClipMediaPlayer *>(host.model()->playback().player())};
}

}  // namespace

TEST(ClipEditorClosing, AClosedOrReplacedEditorLeavesNothingBehind)
{
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first.mp4")), second = dir.filePath(QStringLiteral("second.mp4"));
    ASSERT_TRUE(makeMovie(first));
    ASSERT_TRUE(makeMovie(second));
    PublishedState state(std::make_shared<SettingsStore>(dir.filePath(QStringLiteral("settings.conf"))),
                         {dir.path(), dir.filePath(QStringLiteral("history.json")), dir.filePath(QStringLiteral("Pictures")),
                          std::nullopt});
    ClipEditorSheetHost host(state, {}, nullptr);

    enum class End { replaced, closed };
    for (const End end : {End::replaced, End::closed}) {
        SCOPED_TRACE(end == End::replaced ? "replaced by another clip" : "closed as with Escape");
        const QString movie = end == End::replaced ? first : second;
        state.setClipSession(movie, 30, 2.0);
        const auto open = editorOn(host, movie);
        ASSERT_TRUE(open.has_value()) << "the editor never played " << movie.toStdString();
        ASSERT_TRUE(open->player) << "the editor plays with the application's player";
        const int releases = freedmemory::releaseCount();
        // As in the application, through the event loop: another clip
        // from a flow's queued call, Escape as a key press on the sheet.
        if (end == End::replaced)
            QMetaObject::invokeMethod(&state, [&] { state.setClipSession(second, 30, 2.0); }, Qt::QueuedConnection);
        else
            QCoreApplication::postEvent(open->sheet, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        EXPECT_TRUE(GuiStallProbe::runUntil([&] { return open->gone(); }))
            << "sheet " << !open->sheet.isNull() << ", model " << !open->model.isNull() << ", player "
            << !open->player.isNull();
        EXPECT_TRUE(GuiStallProbe::runUntil([&] { return freedmemory::releaseCount() > releases; }))
            << "the closed editor's memory was never given back";
        if (end == End::replaced) {
            EXPECT_TRUE(editorOn(host, second).has_value()) << "the other clip's editor never came";
        } else {
            EXPECT_EQ(host.model(), nullptr);
            EXPECT_EQ(host.sheet(), nullptr);
        }
    }
}
