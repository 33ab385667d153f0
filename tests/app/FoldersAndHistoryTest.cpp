/*
 * Checks where captures are saved and how they leave the history again. The folder tests vary
 * saved preferences, bookmarks and the first-run question; the history tests put real files in the
 * fixture's directories, record them through stillCapture and let historyFlows trash or expire
 * them. Trashing and housekeeping finish later than the call that starts them, so results are read
 * only after settle or settled. The fixture's fake Trash lists what it took and can be told to
 * refuse.
 */
#include "AppFixture.h"

#include "history/HistoryIndexWriter.h"
#include "shared/FileOps.h"

#include <QFile>
#include <QFileInfo>
#include <utime.h>

namespace {

// Creates missing parent folders and replaces any existing content, so a test can name a deep path
// without preparing it. The file gets the current time, which makes it young to the housekeeping
// until backdate is called.
void touch(const QString &path, const QByteArray &content = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
}

// Sets both access and modification time to the given number of seconds before now. It must come
// after the last write to the file, since writing renews the modification time.
void backdate(const QString &path, int seconds)
{
    struct utimbuf times {};
    times.actime = times.modtime = time(nullptr) - seconds;
    utime(QFile::encodeName(path).constData(), &times);
}

// Builds an entry with a fresh id in memory only. The file is neither created nor checked, so an
// entry can point at a file that doesn't exist.
HistoryItem itemFor(const QString &file, const QDateTime &created = QDateTime::currentDateTimeUtc())
{
    HistoryItem item;
    item.id = QUuid::createUuid();
    item.createdAt = created.toUTC();
    item.fileName = QFileInfo(file).fileName();
    item.fileURL = file;
    return item;
}

}  // namespace

// Screenshots and recordings share one folder by default. With sharing off, a kind without its own
// path keeps the default, as recordings do here. A forced folder overrides both, even though the
// preferences saved by the first state are still in the store.
TEST_F(AppFixture, CapturesDirectoryFollowsForcedFolderAndPreferences)
{
    {
        AppState state(dependencies());
        EXPECT_EQ(state.screenshotsDirectory(), path("Pictures/Vellumark"));
        SaveLocationPreferences p;
        p.useSameFolderForImagesAndRecordings = false;
        p.screenshotsFolderPath = path("shots");
        state.setSaveLocations(p);
        EXPECT_EQ(state.screenshotsDirectory(), path("shots"));
        EXPECT_EQ(state.recordingsDirectory(), path("Pictures/Vellumark"));
    }
    auto d = dependencies();
    d.forcedCapturesDirectory = path("forced");
    AppState forced(std::move(d));
    EXPECT_EQ(forced.screenshotsDirectory(), path("forced"));
    EXPECT_EQ(forced.recordingsDirectory(), path("forced"));
}

// A slot's path and its bookmark must change together. If an old bookmark outlived a new path,
// restoring access would bring the old folder back.
TEST_F(AppFixture, AdoptingAFolderReplacesTheSlotsBookmark)
{
    AppState state(dependencies());
    state.saveFolders().setSaveFolder(path("A"), QFile::encodeName(path("A")), SaveFolderSlot::shared);
    EXPECT_EQ(state.saveLocations().sharedFolderPath, path("A"));
    // Chosen without a bookmark: the slot must not snap back to A later.
    state.saveFolders().setSaveFolder(path("B"), std::nullopt, SaveFolderSlot::shared);
    // Restoring is the step that would apply a leftover bookmark for A, so it runs before the path
    // is checked. The second AppState repeats the check from the stored settings alone.
    state.saveFolders().restoreSaveFolderAccess();
    EXPECT_EQ(state.saveLocations().sharedFolderPath, path("B"));
    AppState restarted(dependencies());
    EXPECT_EQ(restarted.saveLocations().sharedFolderPath, path("B"));
    EXPECT_EQ(restarted.screenshotsDirectory(), path("B"));
    EXPECT_TRUE(restarted.saveFolders().accessedFolders().contains(path("B")));

    // A folder that can't be made is refused with the reason, nothing stored.
    touch(path("file"));
    // "file" is a regular file, so no folder can be made below it. The slot was unset before and
    // must remain so.
    state.saveFolders().setSaveFolder(path("file/sub"), std::nullopt, SaveFolderSlot::screenshots);
    EXPECT_TRUE(state.lastCaptureError().value_or("").startsWith("Could not use that folder: "));
    EXPECT_FALSE(state.saveLocations().screenshotsFolderPath);
}

TEST_F(AppFixture, BookmarkWinsOverAStoredPathAndFoldersOpenOnce)
{
    SaveLocationPreferences p;
    p.sharedFolderPath = path("old");
    SaveLocationPreferences::save(p, *defaults);
    QDir().mkpath(path("new"));
    // Bookmarks are stored as JSON that maps a slot to base64 data. Here the data is simply the
    // encoded path of the new folder, while the stored path still names the old one.
    defaults->setData("vellumark.saveLocationBookmarks",
                      QByteArray(R"({"shared":")") + QFile::encodeName(path("new")).toBase64() + "\"}");
    AppState state(dependencies());
    EXPECT_EQ(state.saveLocations().sharedFolderPath, path("new"));
    // The bookmark's folder is also written back to the preferences, so the two agree from then
    // on.
    EXPECT_EQ(SaveLocationPreferences::load(*defaults).sharedFolderPath, path("new"));

    state.saveFolders().openSaveFolders();
    EXPECT_EQ(openedFolders, QStringList{path("new")});
    SaveLocationPreferences separate = state.saveLocations();
    separate.useSameFolderForImagesAndRecordings = false;
    // Two separate slots with the same path must open one window, not two. The folder doesn't
    // exist yet, so opening also has to create it.
    separate.screenshotsFolderPath = path("same");
    separate.recordingsFolderPath = path("same");
    state.setSaveLocations(separate);
    openedFolders.clear();
    state.saveFolders().openSaveFolders();
    EXPECT_EQ(openedFolders, QStringList{path("same")});
    EXPECT_TRUE(QFileInfo(path("same")).isDir());
}

TEST_F(AppFixture, FirstRunSaveFolderQuestion)
{
    // Without this key the state counts as a first run, and the question is asked.
    defaults->remove("vellumark.didConfirmSaveLocation");
    AppState state(dependencies());
    state.saveFolders().showSaveLocationSetupIfNeeded();
    EXPECT_TRUE(state.isPresentingSaveLocationSetup());
    // No folder is set in the fixture yet, which acts as a cancelled chooser. Cancelling must
    // leave the question open; only a real choice closes it and stores the confirmation.
    state.saveFolders().chooseSaveLocationAtSetup();  // cancelled
    EXPECT_TRUE(state.isPresentingSaveLocationSetup());
    chosenFolder = std::pair{path("chosen"), std::optional<QByteArray>()};
    state.saveFolders().chooseSaveLocationAtSetup();
    EXPECT_FALSE(state.isPresentingSaveLocationSetup());
    EXPECT_EQ(state.saveLocations().sharedFolderPath, path("chosen"));
    EXPECT_TRUE(defaults->boolValue("vellumark.didConfirmSaveLocation"));
    state.saveFolders().showSaveLocationSetupIfNeeded();
    EXPECT_FALSE(state.isPresentingSaveLocationSetup());
}

// Moves entries to the Trash by id. A companion file such as c0-webcam.mp4 travels with its
// capture c0.png but is not counted, so the notice says 2 items although three files moved.
TEST_F(AppFixture, TrashingEntriesNeverDeletesAndCountsWhatMoved)
{
    AppState state(dependencies());
    QList<HistoryItem> items;
    for (int i = 0; i < 3; ++i) {
        const QString file = path(QStringLiteral("Pictures/Vellumark/c%1.png").arg(i));
        touch(file);
        items << itemFor(file);
    }
    touch(path("Pictures/Vellumark/c0-webcam.mp4"));
    for (const auto &i : items) {
        StillCaptureResult r;
        r.id = i.id;
        r.createdAt = i.createdAt;
        r.fileName = i.fileName;
        r.fileURL = *i.fileURL;
        state.stillCapture().recordCapture(r, false);
    }
    // Two entries and an id that matches nothing: two are counted.
    state.historyFlows().trashHistoryItems({items[0].id, items[1].id, QUuid::createUuid()});
    settle(state);
    EXPECT_EQ(state.lastCaptureNotice().value_or(""), QStringLiteral("Moved 2 items to the Trash."));
    EXPECT_TRUE(trashed.contains(path("Pictures/Vellumark/c0-webcam.mp4")));
    EXPECT_EQ(state.history().items.size(), 1);

    // The Trash refuses: the file and the entry stay, and the user is told.
    refuseTrash = true;
    // An entry must outlive a refused move: without it the file would still be on disk but no
    // longer listed.
    state.historyFlows().trashHistoryItems({items[2].id});
    settle(state);
    EXPECT_TRUE(QFileInfo::exists(*items[2].fileURL));
    EXPECT_EQ(state.history().items.size(), 1);
    EXPECT_EQ(state.lastCaptureNotice().value_or(""), QStringLiteral("Couldn’t move 1 item to the Trash."));

    state.setLastCaptureNotice(std::nullopt);
    // An empty request must not report "0 items", so the notice cleared above stays empty.
    state.historyFlows().trashHistoryItems({});
    settle(state);
    EXPECT_FALSE(state.lastCaptureNotice());
}

// Covers a whole cleanup on one set of files: expired captures, entries whose file is gone,
// orphaned companions and old temporary files. Each kind has a neighbour that must survive, which
// pins down the limits.
TEST_F(AppFixture, RetentionAndHousekeeping)
{
    AppState state(dependencies());
    const QString old = path("Pictures/Vellumark/old.png");
    const QString young = path("Pictures/Vellumark/young.png");
    const QString gone = path("Pictures/Vellumark/gone.png");
    touch(old);
    touch(young);
    // What a vanished capture leaves: its marked camera movie goes to the
    // Trash; a same-stem file of the user's and a folder stay untouched.
    const QString goneCamera = path("Pictures/Vellumark/gone-webcam.mp4");
    const QString goneProject = path("Pictures/Vellumark/gone.vellumark/inside.txt");
    const QString goneNotes = path("Pictures/Vellumark/gone-subs.json");
    touch(goneCamera, "12345");
    touch(goneProject);
    touch(goneNotes);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // One day is 86400 seconds, so the first two entries lie one second either side of a one-day
    // retention. The third has no file on disk at all. Copying id and creation time into the
    // result gives the recorded entry that chosen age.
    for (const HistoryItem &i : {itemFor(old, now.addSecs(-86401)), itemFor(young, now.addSecs(-86399)), itemFor(gone)}) {
        StillCaptureResult r;
        r.id = i.id;
        r.createdAt = i.createdAt;
        r.fileName = i.fileName;
        r.fileURL = *i.fileURL;
        state.stillCapture().recordCapture(r, false);
    }
    // A marked orphan companion, old enough; a young one and an unmarked one stay.
    const QString orphan = path("Pictures/Vellumark/movie-pip.json");
    const QString youngOrphan = path("Pictures/Vellumark/clip-pip.json");
    const QString unmarked = path("Pictures/Vellumark/other-pip.json");
    for (const QString &f : {orphan, youngOrphan, unmarked}) touch(f);
    // Marking can fail, so the outcome is kept, and the checks that depend on a mark are made only
    // if all three were set.
    const bool marks = fileops::setCompanionMarker(orphan) && fileops::setCompanionMarker(youngOrphan) &&
                       fileops::setCompanionMarker(goneCamera);
    backdate(orphan, 1200);
    backdate(unmarked, 1200);
    touch(path("tmp/Vellumark/stale.bin"));
    // 1860 and 1740 seconds are 31 and 29 minutes, so the age limit for temporary files has to
    // fall between them.
    backdate(path("tmp/Vellumark/stale.bin"), 1860);
    touch(path("tmp/Vellumark/fresh.bin"));
    backdate(path("tmp/Vellumark/fresh.bin"), 1740);

    // Out-of-range values are clamped: 400 becomes 365 and -5 becomes 0. Neither setting expires
    // the day-old capture, so 0 means that nothing expires by age.
    state.historyFlows().setRetentionDays(400);
    settle(state);
    EXPECT_EQ(state.history().retentionDays, 365);
    EXPECT_TRUE(defaults->boolValue("vellumark.retention.userChose"));
    state.historyFlows().setRetentionDays(-5);
    settle(state);
    EXPECT_EQ(state.history().retentionDays, 0);

    // The first run already dropped the vanished capture's entry.
    EXPECT_EQ(trashed, marks ? QStringList{goneCamera} : QStringList());
    // Emptied so that the next comparison shows only what the one-day retention moves.
    trashed.clear();
    state.historyFlows().setRetentionDays(1);
    settle(state);
    EXPECT_EQ(trashed, QStringList{old});
    QStringList left;
    for (const auto &i : state.history().items) left << *i.fileURL;
    EXPECT_EQ(left, QStringList{young});
    EXPECT_TRUE(QFileInfo::exists(goneProject));
    EXPECT_TRUE(QFileInfo::exists(goneNotes));
    if (marks) {
        // The orphan is deleted outright: it appears in neither of the Trash lists compared above.
        EXPECT_FALSE(QFileInfo::exists(orphan));
        EXPECT_TRUE(QFileInfo::exists(youngOrphan));
    }
    EXPECT_TRUE(QFileInfo::exists(unmarked));
    EXPECT_FALSE(QFileInfo::exists(path("tmp/Vellumark/stale.bin")));
    EXPECT_TRUE(QFileInfo::exists(path("tmp/Vellumark/fresh.bin")));

    // A run with nothing to do says so when asked; a silent run never touches the notice.
    const HousekeepingReport quiet = settled(state.historyFlows().runHousekeeping(false));
    EXPECT_EQ(quiet, HousekeepingReport{});
    EXPECT_FALSE(state.lastCaptureNotice());
    settled(state.historyFlows().runHousekeeping(true));
    EXPECT_EQ(state.lastCaptureNotice().value_or(""), QStringLiteral("Nothing to clean up."));
}

// A refused move must leave an expired capture complete, with its entry, picture and camera movie,
// so that a later run can try again.
TEST_F(AppFixture, AnExpiredCaptureTheTrashRefusesKeepsItsEntryAndFiles)
{
    AppState state(dependencies());
    const QString old = path("Pictures/Vellumark/old.png");
    const QString camera = path("Pictures/Vellumark/old-webcam.mp4");
    touch(old);
    touch(camera);
    const HistoryItem item = itemFor(old, QDateTime::currentDateTimeUtc().addSecs(-3 * 86400));
    StillCaptureResult r;
    r.id = item.id;
    r.createdAt = item.createdAt;
    r.fileName = item.fileName;
    r.fileURL = *item.fileURL;
    state.stillCapture().recordCapture(r, false);

    // Has to be set before the retention changes, because that change starts a cleanup of its own.
    // The capture is three days old, well past the one day allowed.
    refuseTrash = true;
    state.historyFlows().setRetentionDays(1);
    const HousekeepingReport report = settled(state.historyFlows().runHousekeeping(true));
    ASSERT_EQ(state.history().items.size(), 1);
    EXPECT_EQ(state.history().items[0].id, item.id);
    EXPECT_TRUE(QFileInfo::exists(old));
    EXPECT_TRUE(QFileInfo::exists(camera));
    EXPECT_EQ(report.expiredEntries, 0);
    // Two files stay behind but one is reported: the camera movie belongs to its capture and isn't
    // counted separately.
    EXPECT_EQ(report.keptFiles, 1);
    EXPECT_EQ(state.lastCaptureNotice().value_or(""),
              QStringLiteral("Kept 1 expired file that couldn’t be moved to the Trash."));

    // Once the Trash takes it, the entry goes with its files. The program's
    // own passes (the start's, queued behind the ones above) end first: one
    // still sweeping would take the files itself.
    ASSERT_TRUE(quiescent(state));
    refuseTrash = false;
    const HousekeepingReport later = settled(state.historyFlows().runHousekeeping(false));
    EXPECT_EQ(later.expiredEntries, 1);
    EXPECT_TRUE(state.history().items.isEmpty());
    EXPECT_TRUE(trashed.contains(old));
    EXPECT_TRUE(trashed.contains(camera));
}

// Four statuses are filled in by the first refresh, yet listeners hear of it once. The second
// refresh finds the same values and must stay silent, or each refresh would cause needless
// updates.
TEST_F(AppFixture, PermissionsRefreshPublishesOnlyChanges)
{
    AppState state(dependencies());
    int changes = 0;
    QObject::connect(&state, &AppState::changed, [&] { ++changes; });
    state.refreshPermissions();
    EXPECT_EQ(state.permissions().status(PermissionKind::screenRecording), PermissionStatus::granted);
    EXPECT_EQ(state.permissions().status(PermissionKind::accessibility), PermissionStatus::denied);
    EXPECT_EQ(state.permissions().status(PermissionKind::microphone), PermissionStatus::denied);
    EXPECT_EQ(state.permissions().status(PermissionKind::camera), PermissionStatus::denied);
    EXPECT_EQ(changes, 1);
    state.refreshPermissions();
    EXPECT_EQ(changes, 1);
}
