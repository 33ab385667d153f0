/*
 * Opens an editor session on a placeholder movie in a temporary folder and checks what it picks up
 * from the files lying beside it: picture-in-picture settings, captions and a camera movie, found
 * by names built on the movie's. The tests write those files first, open the session, then look at
 * what it holds in memory. The caption tests go on to change the cues, save, and read the folder
 * again, because a save can write the file, delete it or leave it alone.
 */
#include "media/ClipEditorSession.h"
#include "shared/FileOps.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The file is closed when f goes out of scope, so the bytes are on disk once this returns. A
// failed assertion here ends this helper, while the calling test runs on.
void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that can't be opened reads as empty bytes, the same as an empty file; tests about a
// deleted file therefore ask QFile::exists.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The empty keyframes list is deliberate: it shows that opening fills in a default. The exact
// spelling of the editable entry matters too, as a test replaces that text.
const QByteArray kPip = R"({"editable":true,"shape":"circle","background":"none","backgroundColorHex":"1F2937",)"
                        R"("blurRadius":12,"opacity":1,"borderWidth":2,"mirror":true,"keyframes":[]})";

}  // namespace

class ClipEditorSessionTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString video() const { return dir.filePath(QStringLiteral("talk.mp4")); }
    QString subs() const { return dir.filePath(QStringLiteral("talk-subs.json")); }
    // The bytes are no movie, so these tests hold only while opening a session does not need to
    // decode it; frame rate and duration are passed in.
    void SetUp() override { write(video(), "not really a movie"); }
};

TEST_F(ClipEditorSessionTest, VideoWithoutSidecars)
{
    // Out-of-range values are raised to the lowest allowed: 0 frames a second becomes 1, a
    // duration of -1 becomes 0.
    const ClipEditorSession s = ClipEditorSession::open(video(), 0, -1);
    EXPECT_FALSE(s.pipEdit);
    EXPECT_FALSE(s.subtitles);
    EXPECT_FALSE(s.canEditPiP());
    EXPECT_EQ(s.project.outputFPS, 1);
    EXPECT_EQ(s.project.duration, 0);
    // The id is new at each opening, so two sessions on the same file compare unequal.
    const ClipEditorSession again = ClipEditorSession::open(video(), 0, -1);
    EXPECT_NE(s.id, again.id);
    EXPECT_FALSE(s == again);
}

TEST_F(ClipEditorSessionTest, PictureInPictureSidecar)
{
    write(dir.filePath(QStringLiteral("talk-pip.json")), kPip);
    ClipEditorSession s = ClipEditorSession::open(video(), 30, 10);
    ASSERT_TRUE(s.pipEdit);
    ASSERT_EQ(s.pipEdit->keyframes.size(), 1u);  // normalised: one default keyframe
    EXPECT_EQ(s.pipEdit->keyframes[0].corner, QStringLiteral("bottomTrailing"));
    EXPECT_FALSE(s.canEditPiP());  // no camera movie yet
    // The session is already open when the camera movie appears and goes, yet canEditPiP follows:
    // it needs the settings and the movie as the folder stands at the call. The webcamMovieFound
    // field, by contrast, stays as it was at opening.
    write(dir.filePath(QStringLiteral("talk-webcam.mp4")), "camera");
    EXPECT_TRUE(s.canEditPiP());
    QFile::remove(dir.filePath(QStringLiteral("talk-webcam.mp4")));
    EXPECT_FALSE(s.canEditPiP());

    QByteArray notEditable = kPip;
    notEditable.replace("\"editable\":true", "\"editable\":false");
    write(dir.filePath(QStringLiteral("talk-pip.json")), notEditable);
    EXPECT_FALSE(ClipEditorSession::open(video(), 30, 10).pipEdit);
}

// The editor reads the folder once, off the GUI thread: what the session
// found is what it keeps, whatever the folder does afterwards.
TEST_F(ClipEditorSessionTest, TheCameraMovieIsLookedForOnceWhenTheSessionIsRead)
{
    const QString camera = dir.filePath(QStringLiteral("talk-webcam.mp4"));
    const ClipEditorSession without = ClipEditorSession::open(video(), 30, 10);
    EXPECT_FALSE(without.webcamMovieFound);
    write(camera, "camera");
    const ClipEditorSession with = ClipEditorSession::open(video(), 30, 10);
    EXPECT_TRUE(with.webcamMovieFound);
    QFile::remove(camera);
    EXPECT_TRUE(with.webcamMovieFound);
    // The file of that name has to be gone first, or mkdir would fail.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("talk-webcam.mp4")));
    EXPECT_FALSE(ClipEditorSession::open(video(), 30, 10).webcamMovieFound) << "a folder is no camera movie";
}

TEST_F(ClipEditorSessionTest, CaptionsAreReadNormalisedAndWrittenBack)
{
    // The later cue comes first and its text is padded, so the checks below show both the sorting
    // by start and the trimming.
    write(subs(), R"({"cues":[{"id":"6BA7B810-9DAD-11D1-80B4-00C04FD430C8","start":2,"end":3,"text":" b "},)"
                  R"({"id":"6BA7B811-9DAD-11D1-80B4-00C04FD430C8","start":0,"end":1,"text":"a"}]})");
    ClipEditorSession s = ClipEditorSession::open(video(), 30, 10);
    ASSERT_TRUE(s.subtitles);
    ASSERT_EQ(s.subtitles->cues.size(), 2u);
    EXPECT_EQ(s.subtitles->cues[0].text, QStringLiteral("a"));
    EXPECT_EQ(s.subtitles->cues[1].text, QStringLiteral("b"));

    s.subtitles->cues.push_back({QUuid::createUuid(), 5, 6, QStringLiteral(" c ")});
    s.persistSubtitles();
    const auto back = SubtitleProject::fromJsonBytes(readAll(subs()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->cues.size(), 3u);
    EXPECT_EQ(back->cues[2].text, QStringLiteral("c"));
    // QUuid prints lower-case letters by default, so this holds only if saving writes the ids in
    // upper case.
    EXPECT_TRUE(readAll(subs()).contains("6BA7B810-9DAD-11D1-80B4-00C04FD430C8"));
    EXPECT_TRUE(fileops::hasCompanionMarker(subs()));

    // Saving an empty list removes the file and drops the project from the session, rather than
    // writing a file without cues.
    s.subtitles->cues.clear();
    s.persistSubtitles();
    EXPECT_FALSE(s.subtitles);
    EXPECT_FALSE(QFile::exists(subs()));
}

TEST_F(ClipEditorSessionTest, BlankCaptionsOpenEmptyAndAreRemovedOnTheNextSave)
{
    // The one cue is only spaces and is dropped on reading. The project itself remains, with no
    // cues, and that is what lets the next save delete the file.
    write(subs(), R"({"cues":[{"id":"6BA7B810-9DAD-11D1-80B4-00C04FD430C8","start":0,"end":1,"text":"  "}]})");
    ClipEditorSession s = ClipEditorSession::open(video(), 30, 10);
    ASSERT_TRUE(s.subtitles);
    EXPECT_TRUE(s.subtitles->cues.empty());
    s.persistSubtitles();
    EXPECT_FALSE(s.subtitles);
    EXPECT_FALSE(QFile::exists(subs()));
}

// A captions file the session can't read is set aside before the editor
// could delete or overwrite it.
TEST_F(ClipEditorSessionTest, UnreadableCaptionsAreMovedAsideNeverDeleted)
{
    // The JSON breaks off before its closing brackets, so it can't be parsed at all.
    const QByteArray garbled = R"({"cues":[{"id":"6BA7B810-9DAD-11D1-80B4-00C04FD430C8","start":0,"text":"lost?"})";
    write(subs(), garbled);
    ClipEditorSession s = ClipEditorSession::open(video(), 30, 10);
    EXPECT_FALSE(s.subtitles);
    s.persistSubtitles();  // what closing the editor does
    const QStringList aside =
        QDir(dir.path()).entryList({QStringLiteral("talk-subs.json.unreadable-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readAll(dir.filePath(aside[0])), garbled);

    // A FIFO under the captions' name neither hangs the session nor moves.
    QFile::remove(subs());
    // Opening a FIFO for reading normally blocks until a writer comes, so the kind of file has to
    // be known before such an open.
    ASSERT_EQ(::mkfifo(QFile::encodeName(subs()).constData(), 0600), 0);
    EXPECT_FALSE(ClipEditorSession::open(video(), 30, 10).subtitles);
}

TEST_F(ClipEditorSessionTest, FailedCaptionWriteKeepsTheOldFileAndTheMemory)
{
    write(subs(), R"({"cues":[{"id":"6BA7B810-9DAD-11D1-80B4-00C04FD430C8","start":0,"end":1,"text":"old"}]})");
    const QByteArray before = readAll(subs());
    ClipEditorSession s = ClipEditorSession::open(video(), 30, 10);
    // JSON has no number for infinity, so this cue can't be saved. The old bytes must survive and
    // the edited cues stay in the session.
    s.subtitles->cues[0].end = std::numeric_limits<double>::infinity();
    s.persistSubtitles();
    EXPECT_TRUE(s.subtitles);
    EXPECT_EQ(readAll(subs()), before);
}
