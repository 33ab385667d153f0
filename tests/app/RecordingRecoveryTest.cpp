// What a run that was killed mid-recording leaves, taken up by the next
// start: real movies cut off the way a killed writer leaves them, a real
// journal and the real history.
#include "AppFixture.h"
#include "app/flows/RecordingRecovery.h"
#include "recording/Mp4Writer.h"
#include "recording/RecordingJournal.h"
#include "recording/support/SmallRecording.h"

#include <QFileInfo>
#include <QImage>
#include <cmath>

namespace {

// `seconds` of a 320x240 recording with sound whose writer never finished:
// what reached the disk is its whole fragments.
void writeCutOffRecording(const QString &path, int seconds)
{
    auto writer = Mp4Writer::create(smallrecording::settings(path, true));
    ASSERT_TRUE(writer);
    QImage frame(320, 240, QImage::Format_ARGB32_Premultiplied);
    std::vector<float> tone;
    for (int i = 0; i < seconds * 30; ++i) {
        smallrecording::toneFor(tone, i, 0.4f);
        frame.fill(QColor::fromHsv(i % 360, 200, 200));
        ASSERT_TRUE((*writer)->writeVideo(frame, i * 33'333LL));
        ASSERT_TRUE((*writer)->writeAudio(tone.data(), smallrecording::kSamplesPerPicture));
    }
    (*writer)->cancel();
}

// An entry whose writer has ended: the same process id, a later start.
RecordingJournalEntry endedWriter(const QString &path)
{
    RecordingJournalEntry e = RecordingJournalEntry::forThisProcess(path);
    e.processStart += 1;
    return e;
}

class RecordingRecoveryTest : public AppFixture {
protected:
    std::unique_ptr<AppState> makeState()
    {
        auto state = std::make_unique<AppState>(dependencies());
        AppState *raw = state.get();
        EXPECT_TRUE(pumpUntil([raw] { return raw->servicesStarted() && raw->historyFlows().isLoaded(); }));
        return state;
    }
    // Runs one recovery to its end; how many it listed.
    int recover(AppState &state)
    {
        RecordingRecovery recovery(state);
        int listed = -1;
        QObject::connect(&recovery, &RecordingRecovery::finished, [&](int n) { listed = n; });
        recovery.start();
        EXPECT_TRUE(pumpUntil([&] { return listed >= 0; }));
        return listed;
    }
    QStringList journalPaths(const RecordingJournal &journal)
    {
        QStringList paths;
        for (const auto &e : journal.entries()) paths << e.path;
        paths.sort();
        return paths;
    }
};

}  // namespace

TEST_F(RecordingRecoveryTest, CutOffRecordingsAreFinishedListedAndAnnouncedAndOnlyEmptyLeftoversGo)
{
    auto state = makeState();
    const QString folder = state->recordingsDirectory();
    ASSERT_TRUE(QDir().mkpath(folder));
    const RecordingJournal journal(RecordingJournal::folderIn(state->libraryRoot()));
    auto file = [&](const char *name) { return folder + "/" + QString::fromLatin1(name); };

    writeCutOffRecording(file("a.mp4"), 4);
    writeCutOffRecording(file("b.mp4"), 3);
    writeCutOffRecording(file("live.mp4"), 3);
    ASSERT_TRUE(Mp4Writer::isFragmented(file("a.mp4")));
    ASSERT_TRUE(journal.add(endedWriter(file("a.mp4"))));
    ASSERT_TRUE(journal.add(endedWriter(file("b.mp4"))));
    ASSERT_TRUE(journal.add(endedWriter(file("gone.mp4"))));
    // Still being written by a running instance: not to be touched.
    ASSERT_TRUE(journal.add(RecordingJournalEntry::forThisProcess(file("live.mp4"))));

    EXPECT_EQ(recover(*state), 2);
    QStringList listed;
    for (const HistoryItem &item : state->history().items) {
        listed << item.fileName;
        EXPECT_EQ(item.kind, CaptureKind::recording);
        EXPECT_EQ(item.pixelWidth, 320);
        EXPECT_EQ(item.pixelHeight, 240);
        ASSERT_TRUE(item.durationSeconds && item.fileURL);
        // A writer that never finished loses the fragment it was filling.
        const double written = item.fileName == "a.mp4" ? 4 : 3;
        EXPECT_GE(*item.durationSeconds, written - 1.2) << item.fileName.toStdString();
        EXPECT_LE(*item.durationSeconds, written + 0.1) << item.fileName.toStdString();
        EXPECT_FALSE(Mp4Writer::isFragmented(*item.fileURL)) << "finished with its index first";
        EXPECT_TRUE(hasRecordedVideo(*item.fileURL));
    }
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"a.mp4", "b.mp4"}));
    EXPECT_EQ(state->lastCaptureNotice(),
              QStringLiteral("Recovered 2 recordings that were cut off. They are in the history."));
    EXPECT_EQ(state->section(), AppSection::history);
    EXPECT_TRUE(Mp4Writer::isFragmented(file("live.mp4"))) << "the running recording is left alone";
    EXPECT_EQ(journalPaths(journal), QStringList{file("live.mp4")}) << "the missing file's entry is dropped";

    // The next start: a file already listed is not listed twice, and one
    // cut off before anything was recorded (a header alone) is removed: it
    // holds nothing of the user's.
    writeCutOffRecording(file("c.mp4"), 2);
    {
        Mp4WriterSettings s{file("empty.mp4"), 320, 240, 30, 100000, true};
        auto writer = Mp4Writer::create(s);
        ASSERT_TRUE(writer);
        (*writer)->cancel();
    }
    ASSERT_TRUE(journal.add(endedWriter(file("a.mp4"))));
    ASSERT_TRUE(journal.add(endedWriter(file("c.mp4"))));
    ASSERT_TRUE(journal.add(endedWriter(file("empty.mp4"))));
    state->setLastCaptureNotice(std::nullopt);
    EXPECT_EQ(recover(*state), 1);
    ASSERT_EQ(state->history().items.size(), 3);
    EXPECT_EQ(state->history().items.front().fileName, QStringLiteral("c.mp4"));
    EXPECT_EQ(state->lastCaptureNotice(),
              QStringLiteral("Recovered a recording that was cut off — c.mp4. It is in the history."));
    EXPECT_FALSE(QFileInfo::exists(file("empty.mp4")));
    EXPECT_EQ(journalPaths(journal), QStringList{file("live.mp4")});

    // Nothing left to do: no notice.
    state->setLastCaptureNotice(std::nullopt);
    EXPECT_EQ(recover(*state), 0);
    EXPECT_FALSE(state->lastCaptureNotice().has_value());
}
