/*
 * Exercises editing of the camera bubble from the model down to the stored keyframes, the saved
 * sidecar, the overlay's geometry and the strip's controls. BubbleEdit builds a session around
 * given keyframes, and each edit lands in the session's project, which the tests read back through
 * keyframes(). Playback and still rendering are replaced by small fakes, so time moves at once
 * while seek callbacks and stills arrive later, from the event loop or a worker. A test therefore
 * checks stored values directly after an edit, but pumps events before it looks at anything made
 * in the background. The last tests need no model and check only the overlay's arithmetic.
 */
#include "clipeditor/ClipEditorModel.h"
#include "clipeditor/ClipEditorView.h"
#include "clipeditor/ClipPiPOverlay.h"
#include "common/GuiStallProbe.h"
#include "shared/WebcamPiPCompositor.h"
#include "shared/WebcamPiPEditProject.h"
#include "platform/OffGuiThread.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QSpinBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <optional>

namespace {

// The condition is tested while GUI events run, because queued callbacks and worker results land
// only then. Callers assert the returned value, so a condition that never holds fails the test
// instead of hanging it.
bool pump(const std::function<bool()> &done, int ms = 30000) { return GuiStallProbe::runUntil(done, ms); }

// A seek changes the time before it returns, so an edit made straight afterwards sees the new
// playhead. The ten seconds and the 1920 × 1080 size agree with the project that
// BubbleEdit::open() makes.
struct StillPlayer : ClipPlayerControl {
    double time = 0;
    void play() override {}
    void pause() override {}
    double currentTime() const override { return time; }
    void seek(double t, double, double, std::function<void(bool)> done) override
    {
        time = t;
        // Queued, so the callback never runs inside seek(), and the lambda holds its own copy
        // because the parameter is gone by then.
        if (done) QMetaObject::invokeMethod(qApp, [done] { done(true); }, Qt::QueuedConnection);
    }
    void setMuted(bool) override {}
    std::optional<double> loadedDuration() const override { return 10.0; }
    std::optional<QSize> displaySize() const override { return QSize(1920, 1080); }
};

// A player still reading its movie until the test says it has.
struct ReadingPlayer : StillPlayer {
    // Stays true until finishReading(), which lets a test look at the editor in the state before
    // the movie is known.
    bool loading = true;
    std::function<void(bool)> loaded;
    bool isLoading() const override { return loading; }
    // Keeps one callback: a later call replaces the one before it.
    void whenLoaded(std::function<void(bool)> done) override { loaded = std::move(done); }
    // The flag is cleared before the callback runs, so code that asks isLoading() from inside the
    // callback already gets false. The callback runs within this call, with no event loop needed.
    void finishReading()
    {
        loading = false;
        if (loaded) loaded(true);
    }
};

// Sets an id, a time and a size and leaves the other fields as a new keyframe has them. Tests rely
// on that: the colour and shape are nullopt and the corner is "bottomTrailing" until an edit
// writes them.
WebcamPiPKeyframe keyframe(double time, const QString &size)
{
    WebcamPiPKeyframe k;
    k.id = QUuid::createUuid();
    k.time = time;
    k.size = size;
    return k;
}

// A recording with an editable bubble in a folder of its own; the still
// renderer counts its calls instead of decoding.
struct BubbleEdit : ::testing::Test {
    // Declared before the model, so the folder is removed only after the model has been destroyed.
    QTemporaryDir dir;
    std::unique_ptr<ClipEditorModel> model;
    // Written by the render worker.
    std::atomic<int> stills{0};
    QString source() const { return dir.filePath(QStringLiteral("clip.mp4")); }
    QString sidecar() const { return dir.filePath(QStringLiteral("clip-pip.json")); }
    // A still for this time is held back until the test lets it go.
    std::optional<double> heldTime;
    // The shared future is copied into the renderer, so each held still waits on the same signal.
    // The promise can be fulfilled only once in a test.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // Builds a new model and replaces the one from an earlier call, so a test may call it once per
    // case. The session counts the webcam movie as found even when no such file was made. Without
    // a factory the editor gets a StillPlayer.
    void open(std::vector<WebcamPiPKeyframe> keyframes, ClipEditorModel::PlayerFactory players = {})
    {
        ClipEditorSession s;
        s.id = QUuid::createUuid();
        s.sourceURL = source();
        s.project = ClipProject::make(s.sourceURL, 30, 10);
        WebcamPiPEditProject pip;
        pip.keyframes = std::move(keyframes);
        s.pipEdit = pip;
        s.webcamMovieFound = true;
        if (!players) players = [](const QString &) { return std::make_unique<StillPlayer>(); };
        model = std::make_unique<ClipEditorModel>(std::move(s), std::move(players));
        // The renderer is installed before editorShown(), so the first still the editor asks for
        // already comes from here.
        model->pip().setStillRenderer([this, held = released](const QString &, const QString &, const WebcamPiPCompositor::Style &,
                                                        double t, int) {
            // An empty heldTime equals no number, so by default nothing waits. The member is read
            // on the worker without a lock, which is why a test sets it before open() and then
            // leaves it alone.
            if (heldTime == t) held.wait();
            ++stills;
            QImage still(16, 9, QImage::Format_RGB32);
            // The red channel carries the time, so a test can tell which request a still belongs
            // to: 1 s gives 10 and 2 s gives 20. The ten-second clip reaches 100 at most, well
            // inside a colour channel.
            still.fill(QColor(int(t * 10), 0, 0));
            return still;
        });
        model->editorShown();
    }
    void at(double t)
    {
        model->playback().seek(true, t);
    }
    // Needs a session with a bubble project, which open() provides. It refers to the live list, so
    // a value to be compared after another edit has to be copied.
    const std::vector<WebcamPiPKeyframe> &keyframes() const { return model->session().pipEdit->keyframes; }
};

// The playhead at 4.96 lies 0.14 s before the keyframe at 5.1, near enough for the edit to go to
// that keyframe rather than add a third. The style in effect at 4.96 is still the small one from 0
// s; the result must keep the large size and green border of the later keyframe and change only
// its shape.
TEST_F(BubbleEdit, AnEditNearALaterKeyframeStartsFromThatKeyframe)
{
    WebcamPiPKeyframe later = keyframe(5.1, QStringLiteral("large"));
    later.borderColorHex = QStringLiteral("00FF00");
    open({keyframe(0, QStringLiteral("small")), later});
    at(4.96);
    model->pip().setShape(WebcamPiPShape::circle);
    ASSERT_EQ(keyframes().size(), 2u);
    const WebcamPiPKeyframe &edited = keyframes()[1];
    EXPECT_EQ(edited.id, later.id);
    EXPECT_DOUBLE_EQ(edited.time, 5.1);
    EXPECT_EQ(edited.size, QStringLiteral("large"));
    EXPECT_EQ(edited.borderColorHex, QStringLiteral("00FF00"));
    EXPECT_EQ(edited.shape, QStringLiteral("circle"));
    // The keyframe in effect at the playhead is left untouched.
    EXPECT_EQ(keyframes()[0].shape, std::nullopt);
}

TEST_F(BubbleEdit, EditsReportTheKeyframeAndCount)
{
    open({keyframe(0, QStringLiteral("medium"))});
    at(0.1);
    // At 0.1 s the keyframe at 0 is close enough to be edited in place, so the count stays at one
    // and the status names no new keyframe.
    model->pip().setSize(WebcamPiPLayout::SizePreset::large);
    EXPECT_EQ(model->statusText(), QStringLiteral("PiP updated"));
    EXPECT_EQ(keyframes().size(), 1u);
    at(5);
    // No keyframe is near 5 s, so this edit adds one.
    model->pip().setHidden(true);
    EXPECT_EQ(model->statusText(), QStringLiteral("Keyframe at 0:05.0 · 2 total"));
    ASSERT_EQ(keyframes().size(), 2u);
    // The new keyframe starts from the one in effect: the large size.
    EXPECT_EQ(keyframes()[1].size, QStringLiteral("large"));
    EXPECT_EQ(keyframes()[1].hidden, true);
    EXPECT_TRUE(model->pip().styleAtPlayhead()->hidden);
    // Hidden at the playhead: the badge takes the outline's place.
    ASSERT_TRUE(pump([&] { return model->pip().layoutKnown(); }));
    QWidget preview;
    preview.resize(640, 360);
    ClipPiPOverlay overlay(*model, &preview);
    EXPECT_TRUE(overlay.showsBadge());
    EXPECT_FALSE(overlay.showsOutline());
    // Two seconds lies between the visible keyframe at 0 and the hidden one at 5, so the first
    // applies again and the badge gives way to the outline.
    at(2);
    EXPECT_FALSE(model->pip().styleAtPlayhead()->hidden);
    EXPECT_FALSE(overlay.showsBadge());
    EXPECT_TRUE(overlay.showsOutline());
}

// Until the movie and the camera movie have been read, the bubble's place
// is a guess: the preview shows no bubble, no outline, and a press where the
// bubble will be grabs nothing. Once both are read, the outline lies where
// the export puts the bubble.
TEST_F(BubbleEdit, NoStillOutlineOrGrabBeforeBothMoviesAreRead)
{
    QProcess ffmpeg;
    // The camera movie is 4:3 on purpose. The model assumes 16:9 until it has read the file, so a
    // changed aspect shows that the reading has ended.
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=320x240:d=1",
                                            "-pix_fmt", "yuv420p", dir.filePath(QStringLiteral("clip-webcam.mp4"))});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
    ReadingPlayer *player = nullptr;
    // The model owns the player; the test keeps a plain pointer so that it can end the loading
    // later.
    open({keyframe(0, QStringLiteral("medium"))}, [&](const QString &) {
        auto made = std::make_unique<ReadingPlayer>();
        player = made.get();
        return made;
    });
    ASSERT_NE(player, nullptr);
    QWidget preview;
    preview.resize(960, 540);
    ClipPiPOverlay overlay(*model, &preview);
    ASSERT_TRUE(pump([&] { return model->pip().webcamAspect() != 16.0 / 9.0; }, 10000)) << "the camera movie was not read";
    EXPECT_DOUBLE_EQ(model->pip().webcamAspect(), 4.0 / 3.0);

    const QSizeF video(1920, 1080);
    // The 960 × 540 preview fits the video exactly at half scale, and the camera's true 4:3 shape
    // is used. This is the rectangle the overlay must reach once both movies are read.
    const QRectF expected = ClipPiPOverlay::outlineRect(*model->pip().styleAtPlayhead(), video,
                                                        ClipPiPOverlay::videoRect(video, QRectF(0, 0, 960, 540)), 4.0 / 3.0);
    // The camera movie has been read by now but the player is still loading: one of the two is not
    // enough.
    EXPECT_FALSE(model->pip().layoutKnown());
    EXPECT_FALSE(overlay.showsOutline());
    EXPECT_EQ(model->pip().previewGeneration(), 0) << "a still with the bubble was asked for";
    // Mouse events start out accepted, so one that comes back unaccepted was turned down by the
    // receiver.
    QMouseEvent press(QEvent::MouseButtonPress, expected.center(), overlay.mapToGlobal(expected.center()), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&overlay, &press);
    EXPECT_FALSE(press.isAccepted()) << "the bubble was grabbed before its place was known";

    // Calls the model's callback directly, so the layout is checked on the next line without
    // pumping events.
    player->finishReading();
    EXPECT_TRUE(model->pip().layoutKnown());
    ASSERT_TRUE(overlay.showsOutline());
    EXPECT_EQ(overlay.currentOutline(), expected);
    // A new event is needed, since the flag on the first one has already been cleared.
    QMouseEvent again(QEvent::MouseButtonPress, expected.center(), overlay.mapToGlobal(expected.center()), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&overlay, &again);
    EXPECT_TRUE(again.isAccepted());
    EXPECT_TRUE(pump([&] { return !model->pip().previewImage().isNull(); }));
}

// Surrounding spaces and one leading # are dropped, and exactly six hexadecimal digits must
// remain, which are stored in upper case: "#00aaFF" becomes "00AAFF". Anything else leaves the
// field as it was, here nullopt; "#1234567" fails because seven digits remain.
TEST_F(BubbleEdit, OnlyHexadecimalBorderColoursAreStored)
{
    struct Case {
        const char *typed;
        std::optional<QString> stored;
    } cases[] = {
        {"ff8800", QStringLiteral("FF8800")}, {"#00aaFF", QStringLiteral("00AAFF")}, {" 123456 ", QStringLiteral("123456")},
        {"FF", std::nullopt}, {"red", std::nullopt}, {"GGGGGG", std::nullopt}, {"#1234567", std::nullopt}, {"", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // A new model for each case, so a colour stored by one case can't pass for the result of
        // the next.
        open({keyframe(0, QStringLiteral("medium"))});
        model->pip().setBorderColor(QString::fromLatin1(c.typed));
        EXPECT_EQ(keyframes()[0].borderColorHex, c.stored);
    }
}

TEST_F(BubbleEdit, ADragStoresACustomCentreAndANamedCornerDropsIt)
{
    open({keyframe(0, QStringLiteral("medium"))});
    model->pip().dragChanged(0.25, 0.75);
    EXPECT_TRUE(model->pip().isDragging());
    // Each coordinate is clamped to 0 to 1 by itself: 1.4 becomes 1 and -0.2 becomes 0.
    model->pip().dragChanged(1.4, -0.2);  // released outside the video
    model->pip().dragEnded();
    EXPECT_FALSE(model->pip().isDragging());
    EXPECT_EQ(keyframes()[0].corner, QStringLiteral("custom"));
    EXPECT_EQ(keyframes()[0].normalizedX, 1.0);
    EXPECT_EQ(keyframes()[0].normalizedY, 0.0);
    // Choosing custom again keeps the dragged centre; only a named corner clears both coordinates.
    model->pip().setCorner(WebcamPiPLayout::Corner::custom);
    EXPECT_EQ(keyframes()[0].normalizedX, 1.0);
    model->pip().setCorner(WebcamPiPLayout::Corner::topLeading);
    EXPECT_EQ(keyframes()[0].corner, QStringLiteral("topLeading"));
    EXPECT_EQ(keyframes()[0].normalizedX, std::nullopt);
    EXPECT_EQ(keyframes()[0].normalizedY, std::nullopt);
}

// Three edits make three undo steps: the drag, the trim and the size. The two dragChanged() calls
// count as one step, closed by dragEnded(), and the seek to 3 s adds none, which is why canUndo()
// is false after the third undo.
TEST_F(BubbleEdit, UndoAndRedoStepThroughBubbleAndTrimEditsInOrder)
{
    open({keyframe(0, QStringLiteral("medium"))});
    // This copy and the two below are taken by value, because the session's project changes with
    // the next edit.
    const auto before = model->session().pipEdit;
    model->pip().dragChanged(0.2, 0.2);
    model->pip().dragChanged(0.3, 0.3);
    model->pip().dragEnded();
    const auto dragged = model->session().pipEdit;
    at(3);
    model->setTrimStartAtPlayhead();
    model->pip().setSize(WebcamPiPLayout::SizePreset::small);
    const auto last = model->session().pipEdit;

    ASSERT_TRUE(model->undo());  // the size
    EXPECT_EQ(model->session().pipEdit, dragged);
    // Undoing the size must not disturb the trim made before it.
    EXPECT_DOUBLE_EQ(model->project().trimIn, 3);
    ASSERT_TRUE(model->undo());  // the trim
    EXPECT_DOUBLE_EQ(model->project().trimIn, 0);
    EXPECT_EQ(model->session().pipEdit, dragged);
    ASSERT_TRUE(model->undo());  // the whole drag at once
    EXPECT_EQ(model->session().pipEdit, before);
    EXPECT_FALSE(model->canUndo());
    ASSERT_TRUE(model->redo());
    EXPECT_EQ(model->session().pipEdit, dragged);
    ASSERT_TRUE(model->redo());
    EXPECT_DOUBLE_EQ(model->project().trimIn, 3);
    ASSERT_TRUE(model->redo());
    EXPECT_EQ(model->session().pipEdit, last);
    EXPECT_FALSE(model->canRedo());
}

TEST_F(BubbleEdit, ADragWhilePlayingMovesNothing)
{
    open({keyframe(0, QStringLiteral("medium"))});
    // Playback starts only once the movie is read, so the toggle below has to wait for that.
    ASSERT_TRUE(pump([&] { return !model->playback().player()->isLoading(); }));
    model->playback().togglePlayback();
    ASSERT_TRUE(model->playback().isPlaying());
    model->pip().dragChanged(0.2, 0.2);
    EXPECT_FALSE(model->pip().isDragging());
    // The corner a new keyframe starts with; a drag that had been accepted would have stored
    // "custom".
    EXPECT_EQ(keyframes()[0].corner, QStringLiteral("bottomTrailing"));
    model->playback().togglePlayback();
}

TEST_F(BubbleEdit, EditsAreSavedOnceAfterTheQuietPeriodAndOnClose)
{
    open({keyframe(0, QStringLiteral("medium"))});
    // Five edits in a row without running events, so no save can come between them and the file
    // must hold the last width, 5.
    for (int i = 0; i < 5; ++i) model->pip().setBorderWidth(i + 1);
    EXPECT_FALSE(QFileInfo::exists(sidecar()));
    ASSERT_TRUE(pump([&] { return QFileInfo::exists(sidecar()); }));
    auto saved = WebcamPiPEditProject::fromJsonBytes([&] {
        QFile f(sidecar());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->keyframes[0].borderWidth, 5.0);
    // An edit closed before the quiet period ends is written by the close.
    QFile::remove(sidecar());
    // With the old file removed first, the one found at the end must come from this edit. The
    // write happens off the GUI thread, hence the wait after closing.
    model->pip().setMirror(false);
    model->closeEditor();
    offgui::waitForFileWork();
    EXPECT_TRUE(QFileInfo::exists(sidecar()));
}

// At 6 s the keyframe in effect is the latest one at or before the playhead, the one at 4 s.
// Removing it leaves the small keyframe from 0 s, and a second removal does nothing because a
// project keeps at least one.
TEST_F(BubbleEdit, RemoveKeyframeDropsTheOneInEffectButNeverTheLast)
{
    open({keyframe(0, QStringLiteral("small")), keyframe(4, QStringLiteral("large"))});
    at(6);
    model->pip().removeKeyframeAtPlayhead();
    ASSERT_EQ(keyframes().size(), 1u);
    EXPECT_EQ(keyframes()[0].size, QStringLiteral("small"));
    EXPECT_EQ(model->statusText(), QStringLiteral("Removed keyframe"));
    offgui::waitForFileWork();
    EXPECT_TRUE(QFileInfo::exists(sidecar()));  // saved at once
    model->pip().removeKeyframeAtPlayhead();
    EXPECT_EQ(keyframes().size(), 1u);
}

TEST_F(BubbleEdit, OnlyTheLatestStillIsShownAndNoneWhilePlaying)
{
    // Set before open(), as the worker may read it as soon as the editor is shown.
    heldTime = 1;
    open({keyframe(0, QStringLiteral("medium"))});
    // The still for 0 s has to arrive first, so that the two seeks below are the only requests
    // outstanding.
    ASSERT_TRUE(pump([&] { return !model->pip().previewImage().isNull(); }));
    // This still blocks in the renderer while the one for 2 s is made and shown with red 20.
    at(1);
    at(2);
    // The still for the latest request is shown while the one before it is
    // still being made; that one, ending last, is not shown.
    ASSERT_TRUE(pump([&] {
        const QImage &still = model->pip().previewImage();
        return !still.isNull() && still.pixelColor(0, 0).red() == 20;
    }));
    // Order matters here: the held still is let go, the pool finishes it, and then the posted
    // results are delivered. Only after that would a stale still with red 10 have replaced the
    // right one.
    release.set_value();
    QThreadPool::globalInstance()->waitForDone();
    GuiStallProbe::runPostedEvents();
    EXPECT_EQ(model->pip().previewImage().pixelColor(0, 0).red(), 20);
    // Starting playback clears the still at once; stopping asks for a new one, which comes through
    // the event loop.
    model->playback().togglePlayback();
    EXPECT_TRUE(model->pip().previewImage().isNull());
    model->playback().togglePlayback();
    EXPECT_TRUE(pump([&] { return !model->pip().previewImage().isNull(); }));
}

TEST_F(BubbleEdit, TheStripsControlsShowAndWriteTheKeyframeAtThePlayhead)
{
    open({keyframe(0, QStringLiteral("medium"))});
    ClipEditorView view(*model, {});
    ASSERT_NE(view.findChild<QWidget *>(QStringLiteral("clipPipKeyframeStrip")), nullptr);
    auto *corner = view.findChild<QComboBox *>(QStringLiteral("clipPipCorner"));
    auto *border = view.findChild<QSpinBox *>(QStringLiteral("clipPipBorder"));
    auto *style = view.findChild<QComboBox *>(QStringLiteral("clipPipBorderStyle"));
    auto *colour = view.findChild<QLineEdit *>(QStringLiteral("clipPipBorderColor"));
    ASSERT_TRUE(corner && border && style && colour);
    // The corner list offers "Custom" only while the bubble has a dragged centre, so the entry
    // comes and goes with the placement.
    const auto hasCustom = [&] { return corner->findText(QStringLiteral("Custom")) >= 0; };
    EXPECT_FALSE(hasCustom());
    model->pip().dragChanged(0.4, 0.6);
    model->pip().dragEnded();
    EXPECT_TRUE(hasCustom());
    EXPECT_EQ(corner->currentText(), QStringLiteral("Custom"));
    // Qt emits activated() for a choice by the user, not for a change of index in code, so the
    // test emits it itself. The same goes for textEdited() below, which setText() does not emit.
    corner->activated(corner->findText(QStringLiteral("Top left")));
    EXPECT_EQ(keyframes()[0].corner, QStringLiteral("topLeading"));
    EXPECT_FALSE(hasCustom());
    // No border: no style or colour to choose; back to 1 shows them again.
    border->setValue(0);
    EXPECT_EQ(keyframes()[0].borderWidth, 0.0);
    // The view is never shown, so isVisible() would be false for all its controls; isHidden()
    // tells which were hidden on their own. The colour field is hidden through its parent, which
    // is why the parent is asked.
    EXPECT_TRUE(style->isHidden());
    EXPECT_TRUE(colour->parentWidget()->isHidden());
    border->setValue(1);
    EXPECT_FALSE(style->isHidden());
    // The spin box stops at its maximum of 12.
    border->setValue(40);
    EXPECT_EQ(border->value(), 12);
    // Typing writes only once the text is a colour.
    colour->setText(QStringLiteral("ab"));
    colour->textEdited(colour->text());
    EXPECT_EQ(keyframes()[0].borderColorHex, std::nullopt);
    colour->setText(QStringLiteral("abcdef"));
    colour->textEdited(colour->text());
    EXPECT_EQ(keyframes()[0].borderColorHex, QStringLiteral("ABCDEF"));
}

// The outline over the preview must sit where the export composites the
// bubble: the compositor's rectangle in video pixels, scaled down whole.
TEST(BubbleOutline, AgreesWithTheCompositorAtAnyPreviewScale)
{
    using C = WebcamPiPLayout::Corner;
    // The areas cover an exact fit, a tall area and a square one, with scales of 1/2, 1/4 and 1/3.
    // The last centre lies outside the video and must still give an outline inside it.
    struct Case {
        C corner;
        double margin;
        std::optional<QPointF> centre;
        QSizeF area;
    } cases[] = {
        {C::bottomTrailing, 16, std::nullopt, {960, 540}},
        {C::topLeading, 48, std::nullopt, {480, 400}},
        {C::custom, 16, QPointF(0.3, 0.8), {960, 540}},
        {C::custom, 16, QPointF(1.2, -1), {640, 640}},
    };
    const QSizeF video(1920, 1080);
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.corner));
        WebcamPiPCompositor::Style style;
        style.corner = c.corner;
        style.margin = c.margin;
        style.customCenterNormalized = c.centre;
        const QRectF shown = ClipPiPOverlay::videoRect(video, QRectF(QPointF(0, 0), c.area));
        const QRectF outline = ClipPiPOverlay::outlineRect(style, video, shown, 16.0 / 9.0);
        // The compositor counts y from the bottom and the overlay from the top, so the comparison
        // flips it: a bubble 16 pixels above the bottom with height h has its top at 1080 - 16 -
        // h.
        const QRectF r = WebcamPiPCompositor::bubbleRect(style, 1920, 1080, 16.0 / 9.0);
        const double k = shown.width() / 1920;
        // Back in video pixels, top-down, the two agree.
        EXPECT_NEAR((outline.x() - shown.x()) / k, r.x(), 0.01);
        EXPECT_NEAR((outline.y() - shown.y()) / k, 1080 - r.y() - r.height(), 0.01);
        EXPECT_NEAR(outline.width() / k, r.width(), 0.01);
        // The small margin allows for rounding where the outline touches the edge.
        EXPECT_TRUE(shown.adjusted(-0.01, -0.01, 0.01, 0.01).contains(outline));
    }
}

TEST(BubbleOutline, APointerBecomesAClampedCentreCountedFromTheBottom)
{
    // The offset origin shows up any mapping that forgets to subtract it. For the pointer (500,
    // 275), x is (500 - 100) / 800 = 0.5 and y is 1 - (275 - 50) / 450 = 0.5.
    const QRectF video(100, 50, 800, 450);
    struct Case {
        QPointF pointer;
        QPointF centre;
    } cases[] = {
        {{500, 275}, {0.5, 0.5}}, {{100, 500}, {0, 0}}, {{900, 50}, {1, 1}}, {{2000, -300}, {1, 1}}, {{0, 900}, {0, 0}},
    };
    for (const Case &c : cases) {
        const QPointF got = ClipPiPOverlay::normalizedCentre(c.pointer, video);
        EXPECT_NEAR(got.x(), c.centre.x(), 1e-9);
        EXPECT_NEAR(got.y(), c.centre.y(), 1e-9);
    }
    // A zero-sized video counts as 1 by 1.
    EXPECT_EQ(ClipPiPOverlay::videoRect(QSizeF(0, 0), QRectF(0, 0, 200, 100)), QRectF(50, 0, 100, 100));
}

}  // namespace
