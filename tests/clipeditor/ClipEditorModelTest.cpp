/*
 * Drives the clip editor's model and the stepping rules for edited playback without a real media
 * player. Each fixture test opens a model on a session and hands it a scripted player, whose clock
 * the test sets by hand before asking for a playback tick. Seek answers and the resync after an
 * edit arrive through the event loop, so a test has to pump events before it checks what follows
 * from them. Sidecar writes happen as file work outside that loop and are waited for separately.
 * The project, the status text and the undo history are the state that most checks read back.
 */
#include "clipeditor/ClipEditorModel.h"
#include "common/GuiStallProbe.h"
#include "clipeditor/EditedPlayback.h"
#include "shared/FileOps.h"
#include "platform/OffGuiThread.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <deque>

using edited_playback::Step;

namespace {

// The 30 s is a ceiling for slow machines, not a delay: the wait ends as soon as the condition
// holds. Wrap it in ASSERT_TRUE where the following lines depend on the condition.
bool pump(const std::function<bool()> &done, int ms = 30000) { return GuiStallProbe::runUntil(done, ms); }
// An edit's resync runs on a later turn, and the seek it asks for answers on
// the turn after.
void resynced() { GuiStallProbe::runPostedEvents(2); }

// A player that does what the script says: its clock is set by the test,
// and each seek finishes or not as the queue of answers says.
struct ScriptedPlayer : ClipPlayerControl {
    // Nothing advances this clock by itself, not even play(). It moves only when a test writes it
    // or a seek finishes, so a tick sees exactly the time the test chose.
    double time = 0;
    bool playing = false;
    bool muted = false;
    // Empty means the player reports no duration, and the session's own stays in force. A test
    // that wants a probed value sets it in the setUp callback of open().
    std::optional<double> duration;
    std::optional<QSize> size;
    std::vector<double> seeks;
    // Each seek takes one answer from the front, whoever asked for it. A seek made by opening or
    // by Play therefore uses up an answer meant for a later skip.
    std::deque<bool> answers;  // empty: every seek finishes
    void play() override { playing = true; }
    void pause() override { playing = false; }
    double currentTime() const override { return time; }
    // The outcome is fixed at the call, but its callback is delivered on a later event loop turn.
    // That gap lets a test look at the state while a seek is still in flight.
    void seek(double t, double, double, std::function<void(bool)> done) override
    {
        seeks.push_back(t);
        const bool finished = answers.empty() ? true : answers.front();
        if (!answers.empty()) answers.pop_front();
        // An unfinished seek leaves the clock where it was, so the playhead's source is still
        // inside the cut at the next tick.
        if (finished) time = t;
        // Queued, not called directly: a direct call would end the skip inside the very tick that
        // began it, and the in-flight state could never be checked. The lambda copies done and
        // finished because seek() has returned by the time it runs.
        if (done) QMetaObject::invokeMethod(qApp, [done, finished] { done(finished); }, Qt::QueuedConnection);
    }
    void setMuted(bool m) override { muted = m; }
    std::optional<double> loadedDuration() const override { return duration; }
    std::optional<QSize> displaySize() const override { return size; }
};

// The default path names no real movie, which is enough for tests that only look at the model.
// Tests about sidecars pass a path in a temporary folder, since the sidecars are found from the
// movie's path.
ClipEditorSession sessionOf(double duration, const QString &path = QStringLiteral("/nowhere/clip.mp4"))
{
    ClipEditorSession s;
    s.id = QUuid::createUuid();
    s.sourceURL = path;
    s.project = ClipProject::make(path, 30, duration);
    return s;
}

// The model side owns the player; the fixture only borrows a pointer to it. That pointer is good
// until the next open() replaces the model.
struct ModelFixture : ::testing::Test {
    ScriptedPlayer *player = nullptr;
    std::unique_ptr<ClipEditorModel> model;
    void open(ClipEditorSession session, std::function<void(ScriptedPlayer &)> setUp = {})
    {
        // setUp runs before the model receives the player, so a scripted duration, size or answer
        // is in place for the very first call the model makes.
        model = std::make_unique<ClipEditorModel>(std::move(session), [this, setUp](const QString &) {
            auto p = std::make_unique<ScriptedPlayer>();
            if (setUp) setUp(*p);
            player = p.get();
            return p;
        });
        model->editorShown();
        ASSERT_NE(player, nullptr);
    }
    // Edits a copy of the project and hands it back through applyEdit(), the same way an edit
    // takes its undo step. The resync is pumped here so that it can't move the playhead later, in
    // the middle of a test's own steps.
    void cut(double a, double b)
    {
        ClipProject p = model->project();
        p.addCutout(a, b);
        model->applyEdit(p);
        resynced();
    }
};

}  // namespace

// A table of pure calls with no model or player. A segment is left a little before its end, by
// 0.12 of its length held between 0.008 and 0.05 s. For {0, 2} that is 0.24, held at 0.05, so the
// skip begins at 1.95. For {2, 2.05} it is 0.006, raised to 0.008, so it begins at 2.042. Just
// before a segment there is slack too: 0.99 counts as inside {1, 4}, while 0.97 skips to 1.
TEST(EditedPlayback, StepsOverKeptSegments)
{
    const edited_playback::Segments two{{0, 2}, {5, 8}}, one{{1, 4}}, tiny{{0, 1}, {2, 2.05}, {3, 4}};
    struct Case {
        const edited_playback::Segments *segments;
        double t;
        bool skipping;
        std::optional<Step> expected;
    } cases[] = {
        {&two, 1.5, false, Step{Step::Kind::advance, 1.5}},
        {&two, 1.94, false, Step{Step::Kind::advance, 1.94}},
        {&two, 1.95, false, Step{Step::Kind::skip, 5}},        // margin 0.24 held at 0.05
        {&two, 3.0, false, Step{Step::Kind::skip, 5}},         // inside the cut
        {&two, 7.95, false, Step{Step::Kind::stop, 7.95}},     // the last segment's end
        {&two, 9.0, false, Step{Step::Kind::stop, 7.95}},
        {&two, 1.95, true, std::nullopt},                      // a skip in flight
        {&two, NAN, false, std::nullopt},
        {&one, 0.97, false, Step{Step::Kind::skip, 1}},
        {&one, 0.99, false, Step{Step::Kind::advance, 0.99}},
        {&one, 3.98, false, Step{Step::Kind::stop, 3.95}},
        {&tiny, 2.041, false, Step{Step::Kind::advance, 2.041}},  // margin 0.008, not 0.006
        {&tiny, 2.042, false, Step{Step::Kind::skip, 3}},
    };
    for (const auto &c : cases) {
        const auto got = edited_playback::step(*c.segments, c.skipping, c.t);
        // Stops the test on a mismatch, so that c.expected is known to hold a value wherever got
        // does.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.t;
        if (got) {
            EXPECT_EQ(got->kind, c.expected->kind) << c.t;
            EXPECT_NEAR(got->time, c.expected->time, 1e-9) << c.t;
        }
    }
    EXPECT_EQ(edited_playback::nextKeptStart(two, 3), 5.0);
    // A time that is already kept has no next start, even though another segment begins at 5. The
    // next line covers the other empty answer, a time past the last segment.
    EXPECT_EQ(edited_playback::nextKeptStart(two, 1), std::nullopt);
    EXPECT_EQ(edited_playback::nextKeptStart(two, 8.5), std::nullopt);
    EXPECT_EQ(edited_playback::keptSegmentIndex(two, 1.9995), std::nullopt) << "the end is exclusive, 0.5 ms early";
    // The start has slack in the other direction: 0.4 ms before the first segment still counts as
    // being in it.
    EXPECT_EQ(edited_playback::keptSegmentIndex(two, -0.0004), 0u);
}

TEST_F(ModelFixture, ANewEditorShowsItsDefaultsAndTheTrimHint)
{
    open(sessionOf(10));
    EXPECT_EQ(model->playback().previewMode(), ClipPreviewMode::edited);
    EXPECT_TRUE(model->captions().burnIn());
    EXPECT_TRUE(model->history().undoStack.empty());
    EXPECT_FALSE(model->playback().isPlaying());
    EXPECT_EQ(model->playheadLabel(), QStringLiteral("0:00.0 / 0:10.0"));
    EXPECT_EQ(model->keepSummaryText(), QStringLiteral("Keeping full 0:10.0"));
    EXPECT_TRUE(model->statusText().startsWith(QStringLiteral("Start from / End here trim ends")));
    // ⌘ is the Command key of Mac keyboards, so the hint must not mention it.
    EXPECT_FALSE(model->statusText().contains(QStringLiteral("⌘")));
    ClipProject p = model->project();
    p.pendingCutStart = 3.0;
    model->applyEdit(p);
    EXPECT_TRUE(model->statusText().startsWith(QStringLiteral("Scissors planted")));
}

TEST_F(ModelFixture, UndoAndRedoRestoreTheEditAndSaySo)
{
    open(sessionOf(10));
    ClipProject first = model->project();
    first.trimIn = 1;
    model->applyEdit(first);
    ClipProject second = model->project();
    second.addCutout(4, 6);
    model->applyEdit(second);
    // Of 10 s, the trim takes 1 and the cut from 4 to 6 takes 2, which leaves 7.
    EXPECT_EQ(model->keepSummaryText(), QStringLiteral("Keeping 0:07.0 of 0:10.0"));
    ASSERT_TRUE(model->undo());
    // Undo restores the whole project as it was before the second edit, so the trim of the first
    // edit must survive.
    EXPECT_EQ(model->project(), first);
    EXPECT_EQ(model->statusText(), QStringLiteral("Undone"));
    EXPECT_FALSE(model->history().redoStack.empty());
    ASSERT_TRUE(model->redo());
    EXPECT_EQ(model->project().cutouts.size(), 1u);
    EXPECT_EQ(model->statusText(), QStringLiteral("Redone"));
    // The message stays whatever the edit, until another replaces it.
    ClipProject marked = model->project();
    marked.pendingCutStart = 2.0;
    model->applyEdit(marked);
    EXPECT_EQ(model->statusText(), QStringLiteral("Redone"));
    EXPECT_TRUE(model->history().redoStack.empty()) << "a new edit forgets redo";
    // Drains the stack whatever its depth; undo() returning false is what ends the loop.
    while (model->undo()) {}
    EXPECT_FALSE(model->undo()) << "an empty stack changes nothing";
}

TEST_F(ModelFixture, EditedPlaybackSkipsTheCutAndStopsAtTheEnd)
{
    open(sessionOf(10));
    // Leaves the kept segments {0, 2} and {5, 10}. With a margin of 0.05 s, the skip is due from
    // 1.95 and the stop from 9.95.
    cut(2, 5);
    model->playback().seek(true, 1.5);
    model->playback().togglePlayback();
    ASSERT_TRUE(model->playback().isPlaying());
    player->time = 1.7;
    model->playback().playbackTick();
    EXPECT_DOUBLE_EQ(model->playhead(), 1.7);
    player->time = 1.96;
    model->playback().playbackTick();
    EXPECT_TRUE(model->playback().isPerformingEditedSkip());
    // The playhead shows the target at once, before the seek has answered. No event loop turn has
    // run since the tick, so the skip is still in flight here.
    EXPECT_DOUBLE_EQ(model->playhead(), 5.0);
    EXPECT_FALSE(player->playing) << "the player waits for the seek";
    ASSERT_TRUE(pump([&] { return !model->playback().isPerformingEditedSkip(); }));
    EXPECT_TRUE(player->playing) << "a finished skip plays on";
    player->time = 9.99;
    model->playback().playbackTick();
    EXPECT_FALSE(model->playback().isPlaying());
    // The playhead is put back to the stop point, 10 less the 0.05 s margin, and not left at the
    // 9.99 the player reported.
    EXPECT_NEAR(model->playhead(), 9.95, 1e-9);
}

TEST_F(ModelFixture, ThreeUnfinishedSkipsPauseWithAMessageAndTheCountStartsAgain)
{
    open(sessionOf(10), [](ScriptedPlayer &p) { p.answers = {true}; });  // the opening seek lands
    cut(2, 5);
    model->playback().togglePlayback();
    // Queued after the edit and Play, so that no seek of theirs takes one of the three failures.
    player->answers = {false, false, false};
    for (int i = 0; i < 3; ++i) {
        // 3.0 is inside the cut from 2 to 5, so every round asks for a new skip and uses up one
        // answer.
        player->time = 3.0;
        model->playback().playbackTick();
        ASSERT_TRUE(pump([&] { return !model->playback().isPerformingEditedSkip(); }));
        if (i < 2) {
            EXPECT_TRUE(model->playback().isPlaying()) << "fewer than three failures keep playing";
            EXPECT_EQ(model->playback().consecutiveSkipFailures(), i + 1);
        }
    }
    EXPECT_FALSE(model->playback().isPlaying());
    EXPECT_EQ(model->statusText(), QStringLiteral("Preview paused — press Play to continue"));
    // The pause clears the count. Otherwise the first failure after the next Play would already be
    // the fourth in a row.
    EXPECT_EQ(model->playback().consecutiveSkipFailures(), 0);
}

// The kept segments are {1, 3} and {6, 10}. The playhead is placed at 4, where the next kept start
// would be 6 and the first is 1, so the two possible starting points can be told apart.
TEST_F(ModelFixture, PlayFromInsideACutStartsAtTheFirstKeptSegmentAndRefusesWhenNothingIsKept)
{
    open(sessionOf(10));
    ClipProject p = model->project();
    p.trimIn = 1;
    p.addCutout(3, 6);
    model->applyEdit(p);
    model->playback().setPreviewMode(ClipPreviewMode::original);
    model->playback().seek(true, 4);  // inside the cut, allowed in the original mode
    model->playback().setPreviewMode(ClipPreviewMode::edited);
    EXPECT_EQ(model->statusText(), previewModeDescription(ClipPreviewMode::edited));
    resynced();
    // The resync moved the playhead to the next kept start; put it back in the cut.
    model->playback().setPreviewMode(ClipPreviewMode::original);
    model->playback().seek(true, 4);
    // No events are pumped between this and Play. A resync running in between would carry the
    // playhead out of the cut, and Play would no longer start from inside it.
    model->playback().setPreviewMode(ClipPreviewMode::edited);
    model->playback().togglePlayback();
    EXPECT_DOUBLE_EQ(model->playhead(), 1.0) << "the first kept segment, not the next one";
    model->playback().togglePlayback();

    ClipProject none = model->project();
    // A trim of zero length keeps nothing, whatever the cuts are.
    none.trimOut = none.trimIn;
    model->applyEdit(none);
    model->playback().togglePlayback();
    EXPECT_FALSE(model->playback().isPlaying());
    EXPECT_EQ(model->statusText(), QStringLiteral("Nothing left to preview — clear some cuts"));
    EXPECT_TRUE(model->keepSummaryText().startsWith(QStringLiteral("Keeping 0:00.0 of")));
    model->playback().setPreviewMode(ClipPreviewMode::original);
    model->playback().togglePlayback();
    EXPECT_TRUE(model->playback().isPlaying()) << "the original plays whatever the edit";
}

TEST_F(ModelFixture, OriginalPlaybackStopsAtTheSourcesEnd)
{
    open(sessionOf(10));
    model->playback().setPreviewMode(ClipPreviewMode::original);
    cut(2, 5);
    model->playback().togglePlayback();
    player->time = 3.0;
    model->playback().playbackTick();
    EXPECT_DOUBLE_EQ(model->playhead(), 3.0) << "cuts play through";
    player->time = 9.995;
    model->playback().playbackTick();
    EXPECT_FALSE(model->playback().isPlaying());
    // The tick 5 ms before the end counts as the end, and the playhead is set to the full 10.0.
    // Edited playback stops earlier, at its margin.
    EXPECT_DOUBLE_EQ(model->playhead(), 10.0);
}

TEST_F(ModelFixture, TheProbedDurationIsAdoptedOnlyWhenItDiffers)
{
    open(sessionOf(10), [](ScriptedPlayer &p) {
        p.duration = 12.5;
        p.size = QSize(1080, 1920);
    });
    // Checked with no event loop turn after open(): the probed duration has to be adopted while
    // the editor is being shown.
    EXPECT_DOUBLE_EQ(model->project().duration, 12.5);
    EXPECT_DOUBLE_EQ(model->project().trimOut, 12.5) << "a trim end at the old end moves along";
    EXPECT_EQ(model->playback().videoSize(), QSizeF(1080, 1920));

    // A difference of 8 ms is taken as the same length, so the project keeps its 10 s.
    open(sessionOf(10), [](ScriptedPlayer &p) { p.duration = 10.008; });
    EXPECT_DOUBLE_EQ(model->project().duration, 10.0);
}

TEST_F(ModelFixture, PictureInPictureEditsAreSavedOnceAfterTheyStopAndAtDone)
{
    QTemporaryDir dir;
    const QString movie = dir.filePath(QStringLiteral("Rec.mp4"));
    const QString pip = dir.filePath(QStringLiteral("Rec-pip.json"));
    ClipEditorSession session = sessionOf(10, movie);
    session.pipEdit = WebcamPiPEditProject{};
    open(session);
    // Edits in a row: none is written while they come, one save follows.
    for (int i = 0; i < 5; ++i) {
        // The loop never returns to the event loop, so the quiet period can't end between two
        // edits. A save started directly by an edit could show up here.
        model->pip().schedulePersist();
        EXPECT_FALSE(QFile::exists(pip)) << "edit " << i;
    }
    ASSERT_TRUE(pump([&] { return QFile::exists(pip); }));
    // The file's existence doesn't prove that the file work is over. Waiting keeps the marker
    // check and the removal below from running alongside it.
    offgui::waitForFileWork();
    EXPECT_TRUE(fileops::hasCompanionMarker(pip));
    // Removed so that a second save would be visible as the file coming back.
    QFile::remove(pip);
    // A negative wait, twice the quiet period: no second save follows.
    GuiStallProbe::runFor(700);
    EXPECT_FALSE(QFile::exists(pip)) << "the edits were saved more than once";

    model->pip().schedulePersist();
    model->closeEditor();
    offgui::waitForFileWork();  // no event loop: the quiet period can't end here
    EXPECT_TRUE(QFile::exists(pip)) << "Done writes at once";
    QFile::remove(pip);
    // A negative wait, longer than the quiet period the cancelled save had.
    GuiStallProbe::runFor(700);
    EXPECT_FALSE(QFile::exists(pip)) << "the cancelled save never runs";
}

// Removing the last caption deletes the captions file, and this session has no captions either.
// Closing must not treat that as a reason to delete a file the session never loaded.
TEST_F(ModelFixture, ClosingNeverRemovesACaptionsFileTheEditorDidNotOpen)
{
    QTemporaryDir dir;
    const QString movie = dir.filePath(QStringLiteral("Rec.mp4"));
    const QString subs = dir.filePath(QStringLiteral("Rec-subs.json"));
    open(sessionOf(10, movie));
    // A captions file that appears while the editor is open (or one it could
    // not read) is left as it is.
    QFile f(subs);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\"cues\":[]}");
    f.close();
    model->closeEditor();
    EXPECT_TRUE(QFile::exists(subs));
}

// Opening and closing the editor, or saving as, without an edit writes
// neither sidecar: a large captions file is not rewritten and its cues keep
// their order. A bubble edit is still saved.
TEST_F(ModelFixture, SidecarsAreWrittenOnlyAfterAnEdit)
{
    QTemporaryDir dir;
    const QString movie = dir.filePath(QStringLiteral("Rec.mp4"));
    const QString subs = dir.filePath(QStringLiteral("Rec-subs.json"));
    const QString pip = dir.filePath(QStringLiteral("Rec-pip.json"));
    // Cues out of order and a bubble project without keyframes: anything
    // that writes them back normalised changes the bytes.
    const QByteArray captions = R"({"cues":[{"id":"6BA7B810-9DAD-11D1-80B4-00C04FD430C8","start":5,"end":6,"text":"later"},)"
                                R"({"id":"6BA7B811-9DAD-11D1-80B4-00C04FD430C8","start":1,"end":2,"text":"sooner"}]})";
    const QByteArray bubble = WebcamPiPEditProject{}.toJsonBytes();
    // A time far in the past makes any rewrite show, even one that writes the same bytes back.
    const QDateTime old(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC);
    for (const auto &[path, bytes] : {std::pair{subs, captions}, std::pair{pip, bubble}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
        // The buffered bytes must reach the file before its time is set, or writing them later
        // would move the modification time forward again.
        ASSERT_TRUE(f.flush());
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    const auto unchanged = [&](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) && f.readAll() == bytes && QFileInfo(path).lastModified() == old;
    };

    // Goes through the real loading path, unlike sessionOf(), so both sidecars are read from the
    // folder. The session is then passed to open() by copy and serves again, untouched, for the
    // second round.
    ClipEditorSession session = ClipEditorSession::open(movie, 30, 10);
    ASSERT_TRUE(session.subtitles);
    ASSERT_TRUE(session.pipEdit);
    open(session);
    model->flushPersist();  // what Save as does before it starts
    model->closeEditor();
    model->editorHidden();
    offgui::waitForFileWork();
    EXPECT_TRUE(unchanged(subs, captions));
    EXPECT_TRUE(unchanged(pip, bubble));

    // A bubble edit saves the bubble; the captions, untouched, stay as they are.
    open(session);
    // Asking for a save is what counts as the edit here; the bubble project itself is not changed.
    model->pip().schedulePersist();
    model->closeEditor();
    offgui::waitForFileWork();
    EXPECT_FALSE(unchanged(pip, bubble));
    const auto saved = WebcamPiPEditProject::load(movie);
    ASSERT_TRUE(saved);
    // The file held no keyframes and the saved one holds one: this is the normalising that the
    // first round had to avoid.
    EXPECT_EQ(saved->keyframes.size(), 1u);
    EXPECT_TRUE(unchanged(subs, captions));
}

// Every trim and cut button acts on the playhead, says what it did, and is
// one undo step; the original preview lets the playhead sit inside cuts.
TEST_F(ModelFixture, TrimAndCutButtonsEditAtThePlayheadWithOneUndoStepEach)
{
    open(sessionOf(10));
    model->playback().setPreviewMode(ClipPreviewMode::original);
    // Inside this test the name hides edited_playback::Step. A row gives the playhead, the button,
    // and the whole state expected afterwards.
    struct Step {
        double playhead;
        std::function<void()> act;
        QString status;
        double trimIn, trimOut;
        std::optional<double> mark;
        std::vector<std::pair<double, double>> cuts;
    };
    // The rows build on each other, so their order matters. Labels cut tenths off and don't round:
    // 8.29 reads 0:08.2. The cut from 4.5 to 6 overlaps the one from 3 to 5, and they merge into 3
    // to 6. The cut from 8.2 to 9.5 is clamped to the trim end at 8.29, while its message still
    // names the playhead.
    const std::vector<Step> steps{
        {2, [&] { model->setTrimStartAtPlayhead(); }, QStringLiteral("Dropped everything before 0:02.0 (red on the timeline)"), 2, 10, {}, {}},
        {8.29, [&] { model->setTrimEndAtPlayhead(); }, QStringLiteral("Dropped everything after 0:08.2 (red on the timeline)"), 2, 8.29, {}, {}},
        // Planted before the trim: the mark sits at the trim, the text names the playhead.
        {1, [&] { model->plantCutMark(); }, QStringLiteral("Scissors at 0:01.0 — scrub ahead, then Cut till here"), 2, 8.29, 2.0, {}},
        {1, [&] { model->cancelCutMark(); }, QStringLiteral("Cut mark cleared"), 2, 8.29, {}, {}},
        {5, [&] { model->plantCutMark(); }, QStringLiteral("Scissors at 0:05.0 — scrub ahead, then Cut till here"), 2, 8.29, 5.0, {}},
        // Backwards: the same cut, the text still names the mark first.
        {3, [&] { model->cutTillPlayhead(); }, QStringLiteral("Cut out 0:05.0–0:03.0"), 2, 8.29, {}, {{3, 5}}},
        {4.5, [&] { model->plantCutMark(); }, QStringLiteral("Scissors at 0:04.5 — scrub ahead, then Cut till here"), 2, 8.29, 4.5, {{3, 5}}},
        {6, [&] { model->cutTillPlayhead(); }, QStringLiteral("Cut out 0:04.5–0:06.0"), 2, 8.29, {}, {{3, 6}}},
        // Shorter than 0.05 s once clamped into the trim: no cut, mark gone, still a step.
        {8.2, [&] { model->plantCutMark(); }, QStringLiteral("Scissors at 0:08.2 — scrub ahead, then Cut till here"), 2, 8.29, 8.2, {{3, 6}}},
        {9.5, [&] { model->cutTillPlayhead(); }, QStringLiteral("Cut out 0:08.2–0:09.5"), 2, 8.29, {}, {{3, 6}, {8.2, 8.29}}},
        {8.25, [&] { EXPECT_TRUE(model->removeCutAtPlayhead()); }, QStringLiteral("Removed cut 0:08.2–0:08.2"), 2, 8.29, {}, {{3, 6}}},
        // Within a millisecond outside the cut still finds it.
        {6.0009, [&] { EXPECT_TRUE(model->removeCutAtPlayhead()); }, QStringLiteral("Removed cut 0:03.0–0:06.0"), 2, 8.29, {}, {}},
    };
    size_t undoSteps = 0;
    for (const auto &s : steps) {
        model->playback().seek(true, s.playhead);
        s.act();
        const ClipProject &p = model->project();
        const QString where = s.status;
        EXPECT_EQ(model->statusText(), s.status);
        EXPECT_NEAR(p.trimIn, s.trimIn, 1e-9) << where.toStdString();
        EXPECT_NEAR(p.trimOut, s.trimOut, 1e-9) << where.toStdString();
        EXPECT_EQ(p.pendingCutStart, s.mark) << where.toStdString();
        ASSERT_EQ(p.cutouts.size(), s.cuts.size()) << where.toStdString();
        for (size_t i = 0; i < s.cuts.size(); ++i) {
            EXPECT_NEAR(p.cutouts[i].start, s.cuts[i].first, 1e-9) << where.toStdString();
            EXPECT_NEAR(p.cutouts[i].end, s.cuts[i].second, 1e-9) << where.toStdString();
        }
        // Exactly one step per row, including those that only plant or clear the mark. The twelve
        // rows stay well below the history's limit of 50, so the size still counts them.
        EXPECT_EQ(model->history().undoStack.size(), ++undoSteps) << where.toStdString();
    }
    // Nothing under the playhead: no step, no message.
    model->playback().seek(true, 4);
    EXPECT_FALSE(model->removeCutAtPlayhead());
    EXPECT_EQ(model->history().undoStack.size(), undoSteps);
    EXPECT_EQ(model->statusText(), QStringLiteral("Removed cut 0:03.0–0:06.0"));

    ASSERT_TRUE(model->undo());
    EXPECT_EQ(model->project().cutouts.size(), 1u) << "undo brings the removed cut back";
}

TEST_F(ModelFixture, TheCutsMenuRemovesOneCutAndResetRestoresTheWholeClip)
{
    open(sessionOf(10));
    ClipProject p = model->project();
    p.trimIn = 1;
    p.trimOut = 9;
    p.addCutout(2, 3);
    p.addCutout(5, 6);
    p.splitPoints = {4};
    p.pendingCutStart = 7;
    model->applyEdit(p);
    model->playback().seek(true, 7.5);
    resynced();
    EXPECT_EQ(model->trimLegendText(), QStringLiteral("Scissors at 0:07.0 · red preview follows the playhead"));

    // A copy, not a reference: removing the cut changes the list it came from.
    const ClipCutout second = model->project().cutouts[1];
    model->removeCut(second);
    EXPECT_EQ(model->statusText(), QStringLiteral("Removed cut 0:05.0–0:06.0"));
    ASSERT_EQ(model->project().cutouts.size(), 1u);
    EXPECT_EQ(model->project().cutouts[0].start, 2);

    model->resetTrimAndCuts();
    const ClipProject &reset = model->project();
    EXPECT_EQ(reset.trimIn, 0);
    EXPECT_EQ(reset.trimOut, 10);
    EXPECT_TRUE(reset.cutouts.empty());
    EXPECT_TRUE(reset.splitPoints.empty());
    EXPECT_FALSE(reset.pendingCutStart);
    EXPECT_EQ(model->statusText(), QStringLiteral("Trim and cuts reset"));
    EXPECT_EQ(model->playhead(), 0);
    // The combined edit, the removed cut and the reset are one step each.
    EXPECT_EQ(model->history().undoStack.size(), 3u);
    EXPECT_EQ(model->trimLegendText(), QStringLiteral("Blue = keep · red appears when you trim or cut"));

    // Trims within 0.05 s of either end still read as untouched.
    model->setTrimIn(0.04);
    model->setTrimOut(9.96);
    EXPECT_EQ(model->trimLegendText(), QStringLiteral("Blue = keep · red appears when you trim or cut"));
    model->setTrimIn(0.06);
    EXPECT_EQ(model->trimLegendText(), QStringLiteral("Blue = keep · red = cut out"));
    EXPECT_EQ(model->history().undoStack.size(), 3u) << "the handles' writes take no step of their own";
    // A handle pushed past the other end is normalised back into the clip.
    model->setTrimIn(-2);
    EXPECT_EQ(model->project().trimIn, 0);
}

TEST_F(ModelFixture, StartingAfterTheEndLeavesNothingAndTheOldestOfFiftyOneStepsGoes)
{
    open(sessionOf(10));
    model->playback().setPreviewMode(ClipPreviewMode::original);
    model->playback().seek(true, 4);
    model->setTrimEndAtPlayhead();
    model->playback().seek(true, 6);
    // The end was at 4, so a start at 6 pushes it along to 6. The range becomes empty, never
    // reversed.
    model->setTrimStartAtPlayhead();
    EXPECT_EQ(model->project().trimIn, 6);
    EXPECT_EQ(model->project().trimOut, 6);
    EXPECT_EQ(model->keepSummaryText(), QStringLiteral("Keeping 0:00.0 of 0:10.0"));

    // Copied because the stack's front is dropped further down. It holds the project before the
    // first trim.
    const ClipProject first = model->history().undoStack.front();
    // Two trims and 48 marks fill the stack to exactly 50. Planting at the same place changes
    // nothing in the mark, yet each press is still a step.
    for (int i = 0; i < 48; ++i) model->plantCutMark();
    EXPECT_EQ(model->history().undoStack.size(), 50u);
    EXPECT_EQ(model->history().undoStack.front(), first);
    model->cancelCutMark();
    EXPECT_EQ(model->history().undoStack.size(), 50u);
    EXPECT_NE(model->history().undoStack.front(), first) << "the 51st step drops the oldest";
    ASSERT_TRUE(model->undo());
    // The undo above left a step to redo, and taking a snapshot alone, without an edit, has to
    // forget it.
    model->pushUndoSnapshot();
    EXPECT_TRUE(model->history().redoStack.empty());
}
