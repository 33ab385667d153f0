#include "clipeditor/ClipMediaPlayer.h"
#include "clipeditor/ClipPlayerView.h"
#include "common/GuiStallProbe.h"
#include "common/StateWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include "platform/AudioCapture.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

namespace {

// A 10 s movie whose frame N has luma N * 255 / 300 and a 440 Hz tone, with
// a key frame every 2 s, made by the ffmpeg command line.
QString makeMovie(const QString &dir, const QString &name, const QStringList &extra = {})
{
    const QString path = dir + QLatin1Char('/') + name;
    QStringList args{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("color=c=black:s=320x240:r=30:d=10,format=yuv420p,geq=lum='N*255/300':cb=128:cr=128"),
                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("sine=frequency=440:sample_rate=48000:duration=10"),
                     QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-g"), QStringLiteral("60"),
                     QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac")};
    args << extra << path;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitCode() != 0) return {};
    return path;
}

// The frame number a picture of the fixture shows, from its mean luma.
double frameShown(const QImage &image)
{
    if (image.isNull()) return -1;
    double sum = 0;
    int n = 0;
    for (int y = 8; y < image.height(); y += 16)
        for (int x = 8; x < image.width(); x += 16) {
            sum += qGray(image.pixel(x, y));
            ++n;
        }
    // Limited-range video: luma 16…235 decodes to 0…255.
    const double luma = sum / n * 219.0 / 255.0 + 16.0;
    return luma * 300.0 / 255.0;
}

bool pumpUntil(const std::function<bool()> &done, int ms = statewait::untilItHolds()) { return GuiStallProbe::runUntil(done, ms); }

// Opens and waits until the movie has been read, which runs off the GUI thread.
bool openAndWait(ClipMediaPlayer &player, const QString &path, QString *error = nullptr)
{
    player.open(path);
    pumpUntil([&] { return !player.isLoading(); });
    if (error) *error = player.openError();
    return player.isOpen();
}

struct PlayerFixture : ::testing::Test {
    static inline QTemporaryDir *dir = nullptr;
    static inline QString movie;
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        movie = makeMovie(dir->path(), QStringLiteral("clip.mp4"));
    }
    static void TearDownTestSuite() { delete dir; }
    void SetUp() override { ASSERT_FALSE(movie.isEmpty()) << "ffmpeg made no fixture"; }
};

}  // namespace

TEST_F(PlayerFixture, OpensWithTheMoviesDurationSizeAndFirstPicture)
{
    ClipMediaPlayer player;
    ASSERT_TRUE(openAndWait(player, movie));
    EXPECT_NEAR(player.probe().duration, 10.0, 0.1);
    EXPECT_EQ(player.probe().displaySize, QSize(320, 240));
    EXPECT_TRUE(player.probe().hasAudio);
    ASSERT_TRUE(pumpUntil([&] { return !player.currentImage().isNull(); }));
    EXPECT_LT(frameShown(player.currentImage()), 20) << "frames below 19 are all black";
    EXPECT_EQ(player.currentTime(), 0.0);

    QString error;
    ClipMediaPlayer text;
    EXPECT_FALSE(openAndWait(text, dir->path() + QStringLiteral("/missing.mp4"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(PlayerFixture, PreciseSeeksShowTheFrameAtTheTimeAndOvertakenSeeksSayNotFinished)
{
    ClipMediaPlayer player;
    ASSERT_TRUE(openAndWait(player, movie));
    std::vector<std::pair<int, bool>> done;
    // Between key frames, so the decoder has to read forward.
    player.seek(3.0, 0, 0, [&](bool f) { done.push_back({1, f}); });
    player.seek(5.5, 0, 0, [&](bool f) { done.push_back({2, f}); });
    EXPECT_DOUBLE_EQ(player.currentTime(), 5.5);
    ASSERT_TRUE(pumpUntil([&] { return done.size() == 2; }));
    EXPECT_EQ(done[0], std::make_pair(1, false));
    EXPECT_EQ(done[1], std::make_pair(2, true));
    EXPECT_NEAR(frameShown(player.currentImage()), 165, 2);
    EXPECT_DOUBLE_EQ(player.currentTime(), 5.5);

    // A tolerant seek lands too, within its tolerance.
    bool landed = false;
    player.seek(7.0, 0.04, 0.04, [&](bool f) { landed = f; });
    ASSERT_TRUE(pumpUntil([&] { return landed; }));
    EXPECT_NEAR(frameShown(player.currentImage()), 210, 3);
}

TEST_F(PlayerFixture, PlaysInTimeWithThePictureFollowingTheClockAndPausesWhereItWas)
{
    ClipMediaPlayer player;
    ASSERT_TRUE(openAndWait(player, movie));
    bool ready = false;
    player.seek(2.0, 0, 0, [&](bool f) { ready = f; });
    ASSERT_TRUE(pumpUntil([&] { return ready; }));
    QElapsedTimer wall;
    wall.start();
    player.play();
    // The sound server may start late on a busy machine, and the clock waits
    // for what is heard: it moves, but never ahead of the wall clock, and the
    // picture moves on with it.
    ASSERT_TRUE(pumpUntil([&] { return player.currentTime() > 2.03; })) << "the clock moves";
    const double now = player.currentTime();
    const double elapsed = wall.elapsed() / 1000.0;
    EXPECT_LT(now - 2.0, elapsed + 0.1) << "never ahead of the wall clock";
    EXPECT_TRUE(pumpUntil([&] { return frameShown(player.currentImage()) / 30.0 > 2.03; })) << "the picture plays on";
    player.pause();
    const double pausedAt = player.currentTime();
    // A negative wait: a paused clock that still ran would move within it.
    GuiStallProbe::runFor(400);
    EXPECT_NEAR(player.currentTime(), pausedAt, 0.001);
    EXPECT_FALSE(player.isPlaying());
}

TEST_F(PlayerFixture, PlayingStopsAdvancingAtTheEnd)
{
    ClipMediaPlayer player;
    ASSERT_TRUE(openAndWait(player, movie));
    bool ready = false;
    player.seek(9.6, 0, 0, [&](bool f) { ready = f; });
    ASSERT_TRUE(pumpUntil([&] { return ready; }));
    player.play();
    ASSERT_TRUE(pumpUntil([&] { return player.currentTime() >= player.probe().duration; }));
    EXPECT_NEAR(player.currentTime(), player.probe().duration, 0.001);
}

namespace {
// What the test desktop's default output plays, read from its monitor
// through the same capture recordings use.
struct OutputListener {
    std::unique_ptr<AudioCapture> capture = makePulseAudioCapture(AudioSourceKind::systemAudio);
    std::mutex m;
    std::vector<float> heard;
    bool start()
    {
        if (!capture->start([this](AudioChunk &&c) {
                std::lock_guard lock(m);
                heard.insert(heard.end(), c.samples.begin(), c.samples.end());
            }, {}))
            return false;
        return pumpUntil([this] {
            std::lock_guard lock(m);
            return !heard.empty();
        });
    }
    // Loudness (RMS) of the next `seconds` of sound the output plays, once
    // it has played them; -1 if it plays none.
    double loudnessOfNext(double seconds)
    {
        const auto wanted = size_t(seconds * kAudioSampleRate * kAudioChannels);
        {
            std::lock_guard lock(m);
            heard.clear();
        }
        if (!pumpUntil([&] {
                std::lock_guard lock(m);
                return heard.size() >= wanted;
            }))
            return -1;
        std::lock_guard lock(m);
        double sum = 0;
        for (size_t i = 0; i < wanted; ++i) sum += double(heard[i]) * heard[i];
        return std::sqrt(sum / double(wanted));
    }
};
}  // namespace

TEST_F(PlayerFixture, SoundReachesTheOutputAndMutingSilencesIt)
{
    OutputListener output;
    ASSERT_TRUE(output.start());
    ClipMediaPlayer player;
    ASSERT_TRUE(openAndWait(player, movie));
    player.play();
    ASSERT_TRUE(pumpUntil([&] { return player.currentTime() > 0.3; }));
    EXPECT_TRUE(player.isPlayingSound());
    EXPECT_GT(output.loudnessOfNext(0.8), 0.03) << "the tone is heard";
    player.setMuted(true);
    // What the sound server had already taken plays out first.
    ASSERT_TRUE(pumpUntil([&] { return output.loudnessOfNext(0.1) < 0.005; })) << "muted sound is silence";
    EXPECT_LT(output.loudnessOfNext(0.8), 0.005) << "and stays silence";
    EXPECT_GT(player.currentTime(), 1.5) << "a muted player still runs on the sound clock";
}

TEST(ClipMediaPlayerRotation, ATurnedMovieShowsUprightWithItsSidesExchanged)
{
    QTemporaryDir dir;
    const QString plain = makeMovie(dir.path(), QStringLiteral("plain.mp4"));
    ASSERT_FALSE(plain.isEmpty());
    // A quarter turn in the container's display matrix, the picture unchanged.
    const QString movie = dir.filePath(QStringLiteral("turned.mp4"));
    QProcess remux;
    remux.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), plain,
                                           QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-metadata:s:v:0"),
                                           QStringLiteral("rotate=90"), movie});
    ASSERT_TRUE(remux.waitForFinished(-1) && remux.exitCode() == 0);
    ClipMediaPlayer player;
    ASSERT_TRUE(openAndWait(player, movie));
    EXPECT_EQ(player.probe().naturalSize, QSize(320, 240));
    EXPECT_EQ(player.probe().displaySize, QSize(240, 320));
    ASSERT_TRUE(pumpUntil([&] { return !player.currentImage().isNull(); }));
    EXPECT_EQ(player.currentImage().size(), QSize(240, 320));
}

TEST(ClipPlayerView, PictureIsFittedWholeWithBars)
{
    struct Case {
        QSize picture;
        QRect bounds;
        QRect expected;
    } cases[] = {
        {{1920, 1080}, {0, 0, 400, 400}, {0, 87, 400, 225}},   // bars above and below
        {{1080, 1920}, {0, 0, 800, 450}, {273, 0, 253, 450}},  // bars at the sides
        {{640, 480}, {10, 10, 640, 480}, {10, 10, 640, 480}},
        {{0, 0}, {0, 0, 100, 100}, {}},
    };
    for (const auto &c : cases) EXPECT_EQ(ClipPlayerView::pictureRect(c.picture, c.bounds), c.expected) << c.picture.width();

    ClipMediaPlayer a, b;
    ClipPlayerView view(&a);
    view.setPlayer(&a);
    EXPECT_EQ(view.player(), &a);
    view.setPlayer(&b);
    EXPECT_EQ(view.player(), &b);
}
