// Opening a movie reads the file on a worker: a slow disk never holds up the
// GUI thread, the editor takes the movie's real duration and size once they
// arrive, and a reading overtaken by a newer one is never applied.
#include "clipeditor/ClipEditorModel.h"
#include "clipeditor/ClipEditorView.h"
#include "clipeditor/ClipMediaPlayer.h"
#include "common/GuiStallProbe.h"
#include "common/StateWait.h"
#include "media/MediaFixtures.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <thread>

namespace {

// Runs GUI events until the condition holds or the time is up, and reports which.
bool pumpUntil(const std::function<bool()> &done, int ms = statewait::untilItHolds()) { return GuiStallProbe::runUntil(done, ms); }

// The readings that have ended have handed their outcome to the GUI thread
// and it has been applied (or dropped): no more than `stillReading` workers
// are busy, and what the others posted has run.
void readingsLanded(int stillReading = 0)
{
    // SlowDisk counts a reading as finished before its worker has handed over the result. Waiting
    // for the count alone could therefore check too early; an idle pool means the result has been
    // posted, and running the posted events then delivers it.
    ASSERT_TRUE(pumpUntil([&] { return QThreadPool::globalInstance()->activeThreadCount() <= stillReading; }));
    GuiStallProbe::runPostedEvents();
}

// Returns the path, or an empty string when ffmpeg fails, which SetUp() turns into a failure. The
// movie has a sound track as well as 30 pictures a second.
QString makeMovie(const QString &path, const QString &size, int seconds)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                  QStringLiteral("-i"), QStringLiteral("testsrc2=s=%1:r=30:d=%2").arg(size).arg(seconds), QStringLiteral("-f"),
                  QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=%1").arg(seconds),
                  QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                  QStringLiteral("-c:a"), QStringLiteral("aac"), path});
    return ffmpeg.waitForFinished(-1) && ffmpeg.exitCode() == 0 ? path : QString();
}

// Opens movies as a slow disk would: each path waits its own time before
// the real reading. Counts the readings that have ended and, when asked to,
// those during which the GUI thread did not answer.
struct SlowDisk {
    // Copied when opener() is called, so delays and checkGuiThread must be set before that. A path
    // without an entry is read at once.
    std::map<QString, int> delayMs;
    bool checkGuiThread = false;
    // Shared with the opener's copies, so a reading that outlives this object, or the player that
    // asked for it, still has a counter to write to.
    std::shared_ptr<std::atomic<int>> finished = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> readsTheGuiWaitedFor = std::make_shared<std::atomic<int>>(0);

    ClipMediaPlayer::SourceOpener opener() const
    {
        return [delays = delayMs, finished = finished, check = checkGuiThread,
                waited = readsTheGuiWaitedFor](const QString &path, QString *error) {
            if (const auto it = delays.find(path); it != delays.end())
                std::this_thread::sleep_for(std::chrono::milliseconds(it->second));  // the slow disk
            // Asked on the worker after the delay: a GUI thread blocked on this reading could not
            // answer, and the reading is counted.
            if (check && !GuiStallProbe::guiThreadAnswers()) ++*waited;
            auto source = MediaSource::open(path, error);
            // Counted whether the movie opened or not, so a failed reading ends a wait too.
            ++*finished;
            return source;
        };
    }
};

// The two movies are made once for all the tests, as encoding is slow. Their lengths and sizes
// differ, so a test can tell which of them a player ended up with.
struct OpeningFixture : ::testing::Test {
    static inline QTemporaryDir *dir = nullptr;
    static inline QString movie;  // 10 s, 320 x 240
    static inline QString small;  // 2 s, 160 x 120
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        movie = makeMovie(dir->filePath(QStringLiteral("Rec.mp4")), QStringLiteral("320x240"), 10);
        small = makeMovie(dir->filePath(QStringLiteral("Small.mp4")), QStringLiteral("160x120"), 2);
    }
    static void TearDownTestSuite() { delete dir; }
    // A fatal failure here keeps the test body from running with an empty path.
    void SetUp() override { ASSERT_FALSE(movie.isEmpty() || small.isEmpty()) << "ffmpeg made no fixture"; }

    // The returned factory holds the opener made now; changes to the disk's delays afterwards have
    // no effect on it.
    static ClipEditorModel::PlayerFactory playersOn(const SlowDisk &disk)
    {
        return [opener = disk.opener()](const QString &source) -> std::unique_ptr<ClipPlayerControl> {
            auto player = std::make_unique<ClipMediaPlayer>();
            // Has to come before open(), which starts the reading with the opener then in place.
            player->setSourceOpener(opener);
            player->open(source);
            return player;
        };
    }
};

}  // namespace

TEST_F(OpeningFixture, ASlowDiskLeavesTheGuiAnsweringAndTheEditorTakesTheRealMovieOnceRead)
{
    SlowDisk disk;
    disk.delayMs[movie] = 2000;
    disk.checkGuiThread = true;
    // The duration the app passes when it doesn't know one.
    ClipEditorModel model(ClipEditorSession::open(movie, 30, 1.0), playersOn(disk));
    ClipEditorView view(model, {});
    view.resize(980, 720);
    view.show();
    GuiStallProbe::runPostedEvents();  // laid out
    auto *label = view.findChild<QLabel *>(QStringLiteral("clipPlayheadLabel"));
    ASSERT_TRUE(label);

    // Started only after the window was laid out, so that the time for the first layout is not
    // taken for a stall caused by the movie.
    GuiStallProbe stalls;
    model.editorShown();
    auto *player = dynamic_cast<ClipMediaPlayer *>(model.playback().player());
    ASSERT_NE(player, nullptr);
    // While the movie is read the sheet shows its empty state, and play waits.
    EXPECT_TRUE(player->isLoading());
    EXPECT_EQ(player->loadedDuration(), std::nullopt);
    EXPECT_EQ(player->displaySize(), std::nullopt);
    EXPECT_TRUE(player->currentImage().isNull());
    // Until the reading ends, the label shows the one second given to the session, not the movie's
    // ten.
    EXPECT_EQ(label->text(), QStringLiteral("0:00.0 / 0:01.0"));
    // The press is not remembered either: the editor is still stopped when the movie arrives, and
    // the toggle near the end has to start it.
    model.playback().togglePlayback();
    EXPECT_FALSE(model.playback().isPlaying()) << "nothing plays before the movie is read";
    ASSERT_TRUE(GuiStallProbe::runUntil([&] { return !player->isLoading(); }));
    stalls.stop();
    stalls.print("a movie read from a slow disk");
    // One reading served the whole opening; a second one for the duration or size would show up
    // here.
    EXPECT_EQ(*disk.finished, 1);
    EXPECT_EQ(*disk.readsTheGuiWaitedFor, 0) << "the GUI thread waited for the disk";

    ASSERT_TRUE(player->isOpen()) << player->openError().toStdString();
    // An encoded movie need not last ten seconds to the frame, so a tenth is allowed.
    EXPECT_NEAR(player->loadedDuration().value_or(0), 10.0, 0.1);
    EXPECT_EQ(player->displaySize(), QSize(320, 240));
    EXPECT_NEAR(model.project().duration, 10.0, 0.1);
    EXPECT_NEAR(model.project().trimOut, model.project().duration, 1e-9) << "the trim end moves to the real end";
    EXPECT_EQ(model.playback().videoSize(), QSizeF(320, 240));
    EXPECT_EQ(label->text(), QStringLiteral("0:00.0 / 0:10.0"));
    EXPECT_TRUE(pumpUntil([&] { return !player->currentImage().isNull(); })) << "the first picture follows";
    model.playback().togglePlayback();
    EXPECT_TRUE(model.playback().isPlaying());
    model.playback().togglePlayback();
}

// Two movies are opened in one player without running events in between, and the delays decide
// which reading ends first. Whatever the order, and even if the older one fails, the player must
// end up with the 2 s, 160 × 120 movie and no error.
TEST_F(OpeningFixture, AReadingOvertakenByANewerOpenIsDropped)
{
    struct Case {
        const char *name;
        bool firstFails;      // the older path can't be read
        int firstDelayMs;     // the older reading ends after the newer one…
        int secondDelayMs;    // …or before it
    } cases[] = {
        {"older ends last", false, 1500, 0},
        {"older ends first", false, 0, 1500},
        {"older fails last", true, 1500, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString first = c.firstFails ? dir->filePath(QStringLiteral("Missing.mp4")) : movie;
        SlowDisk disk;
        disk.delayMs[first] = c.firstDelayMs;
        disk.delayMs[small] = c.secondDelayMs;
        ClipMediaPlayer player;
        player.setSourceOpener(disk.opener());
        std::vector<bool> loaded;
        player.open(first);
        // Registered while the older movie is the one being read. The callback must carry over to
        // the newer open and run once for it, not once per reading.
        player.whenLoaded([&](bool playable) { loaded.push_back(playable); });
        player.open(small);
        // True only for delays of 0 and 1500. The older reading has then ended while the newer one
        // still sleeps, which is why one busy worker is allowed, and its result must leave the
        // player loading.
        if (c.firstDelayMs < c.secondDelayMs) {
            ASSERT_TRUE(pumpUntil([&] { return *disk.finished == 1; }));
            readingsLanded(1);
            EXPECT_TRUE(player.isLoading()) << "the older movie never shows while the newer one is read";
            EXPECT_FALSE(player.isOpen());
            EXPECT_TRUE(loaded.empty());
        }
        // Both readings have to end, the dropped one too, or a late result could arrive after the
        // checks.
        ASSERT_TRUE(pumpUntil([&] { return *disk.finished == 2; }));
        readingsLanded();
        EXPECT_FALSE(player.isLoading());
        ASSERT_TRUE(player.isOpen());
        EXPECT_TRUE(player.openError().isEmpty());
        EXPECT_EQ(player.displaySize(), QSize(160, 120));
        EXPECT_NEAR(player.loadedDuration().value_or(0), 2.0, 0.1);
        EXPECT_EQ(loaded, std::vector<bool>{true}) << "told once, about the newest movie";
        ASSERT_TRUE(pumpUntil([&] { return !player.currentImage().isNull(); }));
        EXPECT_EQ(player.currentImage().size(), QSize(160, 120));
    }
}

// Hiding the editor drops the player at once, while the worker goes on with its reading to the
// end. The late result must find nobody to change, so the clip keeps the one second it was opened
// with.
TEST_F(OpeningFixture, AnEditorClosedWhileItsMovieIsReadKeepsItsClip)
{
    SlowDisk disk;
    disk.delayMs[movie] = 800;
    ClipEditorModel model(ClipEditorSession::open(movie, 30, 1.0), playersOn(disk));
    model.editorShown();
    ASSERT_NE(model.playback().player(), nullptr);
    model.editorHidden();
    ASSERT_TRUE(pumpUntil([&] { return *disk.finished == 1; }));
    readingsLanded();
    EXPECT_EQ(model.playback().player(), nullptr);
    EXPECT_DOUBLE_EQ(model.project().duration, 1.0) << "the dropped reading changes nothing";
    // The size the model reports while no movie has given it one.
    EXPECT_EQ(model.playback().videoSize(), QSizeF(16, 9));
}

TEST_F(OpeningFixture, AMovieThatCantBeReadIsRefusedWhenTheReadingEnds)
{
    const QString text = dir->filePath(QStringLiteral("Notes.mp4"));
    {
        // The block closes the file, so its text is on disk before a reader opens it.
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not really a movie");
    }
    // One source doesn't exist and the other exists but holds plain text; both must end the same
    // way.
    for (const QString &source : {dir->filePath(QStringLiteral("Missing.mp4")), text}) {
        SCOPED_TRACE(source.toStdString());
        SlowDisk disk;
        disk.delayMs[source] = 300;
        ClipEditorModel model(ClipEditorSession::open(source, 30, 1.0), playersOn(disk));
        model.editorShown();
        auto *player = dynamic_cast<ClipMediaPlayer *>(model.playback().player());
        ASSERT_NE(player, nullptr);
        QString error;
        // The error is copied inside the callback because the model lets go of the player
        // afterwards. Once the wait below has ended, the pointer must not be used.
        player->whenLoaded([&](bool) { error = player->openError(); });
        ASSERT_TRUE(pumpUntil([&] { return model.playback().player() == nullptr; }));
        EXPECT_FALSE(error.isEmpty()) << "the player says why";
        EXPECT_EQ(model.statusText(), QStringLiteral("This video can’t be played."));
        EXPECT_DOUBLE_EQ(model.project().duration, 1.0);
        // With the player gone, the play control does nothing.
        model.playback().togglePlayback();
        EXPECT_FALSE(model.playback().isPlaying());
    }
}

// A small movie declaring a huge picture is refused from its header, with
// the reason, before any picture of it is decoded: the preview never gets a
// frame and the editor keeps its clip.
TEST_F(OpeningFixture, AMovieAboveThePixelCapIsRefusedWithTheReason)
{
    const QString huge = dir->filePath(QStringLiteral("Huge.mp4"));
    // Both sides are above the limit of 8192, and two frames keep the file small.
    ASSERT_TRUE(fixtures::greyH264Movie(huge, QSize(16000, 16000), 2));
    QString why;
    EXPECT_EQ(MediaSource::open(huge, &why), nullptr);
    EXPECT_EQ(why, QStringLiteral("Its picture is larger than 8192 × 8192 pixels."));

    SlowDisk disk;
    ClipEditorModel model(ClipEditorSession::open(huge, 30, 1.0), playersOn(disk));
    ClipEditorView view(model, {});
    view.show();
    model.editorShown();
    auto *player = dynamic_cast<ClipMediaPlayer *>(model.playback().player());
    ASSERT_NE(player, nullptr);
    bool told = false;
    std::optional<bool> playable;
    QString reason;
    std::optional<QSize> size;
    bool pictured = false;
    // Connected before any events run, so a picture shown even briefly is noticed. The flag only
    // ever turns on; a later empty picture can't hide an earlier one.
    QObject::connect(player, &ClipMediaPlayer::frameChanged, player, [&] { pictured |= !player->currentImage().isNull(); });
    // Everything the test wants to know is copied here, while the player still exists.
    player->whenLoaded([&](bool canPlay) {
        told = true;
        playable = canPlay;
        reason = player->unplayableReason();
        size = player->displaySize();
    });
    ASSERT_TRUE(pumpUntil([&] { return told; }));
    EXPECT_EQ(playable, false);
    EXPECT_EQ(reason, QStringLiteral("Its picture is larger than 8192 × 8192 pixels."));
    // A refused movie reports no size, so nothing can be laid out from the huge one in its header.
    EXPECT_EQ(size, std::nullopt);
    ASSERT_TRUE(pumpUntil([&] { return model.playback().player() == nullptr; }));
    EXPECT_FALSE(pictured) << "no frame of it was ever shown";
    EXPECT_EQ(model.statusText(), QStringLiteral("This video can’t be played."));
    EXPECT_DOUBLE_EQ(model.project().duration, 1.0);

    // A movie at the cap still plays.
    const QString wide = dir->filePath(QStringLiteral("Wide.mp4"));
    // Exactly 8192 wide is allowed, so the limit itself is included. A height of 16 keeps the
    // picture cheap to decode.
    ASSERT_TRUE(fixtures::greyH264Movie(wide, QSize(8192, 16), 2));
    ClipMediaPlayer atTheCap;
    atTheCap.open(wide);
    ASSERT_TRUE(pumpUntil([&] { return !atTheCap.isLoading(); }));
    ASSERT_TRUE(atTheCap.isOpen()) << atTheCap.openError().toStdString();
    EXPECT_TRUE(atTheCap.unplayableReason().isEmpty());
    EXPECT_EQ(atTheCap.displaySize(), QSize(8192, 16));
    ASSERT_TRUE(pumpUntil([&] { return !atTheCap.currentImage().isNull(); }));
}

// What lies beside the movie was read with the session; the sheet takes it
// from there without asking the disk (these paths don't exist).
TEST(ClipEditorSidecars, TheCameraNoteAndHintFollowWhatTheSessionFound)
{
    // The burned-in note needs a camera movie without a bubble project, and the drag hint needs
    // both. A project without the camera movie gives neither, so the third case behaves like the
    // plain clip in the fourth.
    struct Case {
        bool webcamMovieFound;
        bool pipEdit;
        bool burnedInNote;
        const char *hint;
    } cases[] = {
        {true, false, true, "Start from / End here"},
        {true, true, false, "Drag PiP or change settings."},
        {false, true, false, "Start from / End here"},
        {false, false, false, "Start from / End here"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.webcamMovieFound << c.pipEdit);
        ClipEditorSession session;
        session.sourceURL = QStringLiteral("/nowhere/Rec.mp4");
        session.project = ClipProject::make(session.sourceURL, 30, 10);
        session.webcamMovieFound = c.webcamMovieFound;
        if (c.pipEdit) session.pipEdit = WebcamPiPEditProject{};
        // The empty player factory is enough, since the editor is never shown and no movie is
        // opened.
        ClipEditorModel model(session, {});
        EXPECT_EQ(model.hasBurnedInCamera(), c.burnedInNote);
        // Only the start of the text is compared, so the rest of the hint may change freely.
        EXPECT_TRUE(model.statusText().startsWith(QLatin1String(c.hint))) << model.statusText().toStdString();
        ClipEditorView view(model, {});
        // The label is not merely hidden when there is nothing to note: the view doesn't contain
        // it at all.
        EXPECT_EQ(view.findChild<QLabel *>(QStringLiteral("clipPipBurnedIn")) != nullptr, c.burnedInNote);
    }
}
