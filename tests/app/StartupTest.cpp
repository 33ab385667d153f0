/*
 * Checks what an AppState loads, shows and writes back from construction to termination. The tests
 * put records into the fixture's defaults or library folder first, because preferences are read
 * while the state is constructed. The history file is read later, once the event loop has run the
 * start block, so tests that depend on it wait for loading. History changes reach the disk through
 * a writer, so a test flushes it or terminates the state before reading the file. The last tests
 * send the running state resign, terminate and memory pressure events.
 */
#include "AppFixture.h"

#include "app/coordinator/GeneralPreferences.h"
#include "app/coordinator/MemoryPressureMonitor.h"
#include "history/HistoryIndexWriter.h"
#include "hotkeys/GlobalHotkeyMonitor.h"
#include "recording/RecordingConfig.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

namespace {

// Bindings without a key are left out, since they are never offered for registration. The result
// is what registered and refused bindings must add up to.
int assignedDefaultBindings()
{
    int n = 0;
    for (const auto &b : HotkeyRegistry::defaultBindings()) n += b.isAssigned() ? 1 : 0;
    return n;
}

// A file that can't be opened gives an empty array, so a `contains` check on it simply fails.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST_F(AppFixture, FreshStartShowsTheInitialStateAndRegistersHotkeysOnlyInTheStartBlock)
{
    // No events are processed until the wait further down, so these checks see the state as the
    // constructor left it, with the start block still pending.
    AppState state(dependencies());
    EXPECT_EQ(state.section(), AppSection::history);
    EXPECT_EQ(state.recordingTimerLabel(), QStringLiteral("00:00"));
    EXPECT_FALSE(state.lastCaptureError());
    EXPECT_FALSE(state.lastCaptureNotice());
    EXPECT_FALSE(state.isCapturing());
    EXPECT_TRUE(state.showDockIcon());
    EXPECT_FALSE(state.launchAtLogin());
    EXPECT_EQ(state.history(), HistoryStore::empty());
    EXPECT_EQ(state.hotkeys().bindings, HotkeyRegistry::defaultBindings());
    EXPECT_EQ(state.screenshotTemplate().pattern, QStringLiteral("Vellumark-{yyyy}-{MM}-{dd}-{HHmmss}.png"));
    EXPECT_EQ(state.recordingTemplate().pattern, QStringLiteral("Vellumark-{yyyy}-{MM}-{dd}-{HHmmss}.mp4"));
    for (PermissionKind k : kAllPermissionKinds) EXPECT_EQ(state.permissions().status(k), PermissionStatus::unknown);
    EXPECT_EQ(state.recordingSession().phase, RecordingPhase::idle);
    EXPECT_EQ(state.recordingSession().displayID, 1u);
    // Nothing runs before the start block.
    EXPECT_TRUE(grabber->grabs.empty());
    EXPECT_FALSE(state.historyFlows().lastHousekeepingRun());
    EXPECT_EQ(dragEdge->starts, 0);

    // The first pass waits for the history file, read after start.
    ASSERT_TRUE(pumpUntil([&] { return state.servicesStarted() && state.historyFlows().isLoaded(); }));
    EXPECT_TRUE(state.hotkeyRouting().monitor().isRunning());
    // Every assigned binding was offered; the refused ones are reported to the state.
    EXPECT_EQ(int(state.hotkeyRouting().monitor().registeredIDs().size() + state.unavailableHotkeyIDs().size()),
              assignedDefaultBindings());
    EXPECT_EQ(state.unavailableHotkeyIDs(), state.hotkeyRouting().monitor().unavailableBindingIDs());
    EXPECT_TRUE(state.historyFlows().lastHousekeepingRun());
    EXPECT_EQ(dragEdge->starts, 1);
    // The comparison covers the order and the number of calls: dock peek is stopped before the
    // shortcuts start, and each happens once.
    EXPECT_EQ(switcher->log, (QStringList{"stop dock peek", "start shortcuts"}));
    // An empty, unchanged history is never written.
    state.historyFlows().writer().flush();
    // The flush has just forced out anything pending, so a missing file means no write was
    // requested.
    EXPECT_FALSE(QFileInfo::exists(path("library/history.json")));

    // Housekeeping repeats every 900 s; a second start block adds no second
    // timer and runs no second pass.
    auto periodic = [&] {
        int n = 0;
        // Timers are recognised by their interval, 900 * 1000 = 900,000 ms, and are searched for
        // in all descendants of the state. An inactive one does not count.
        for (QTimer *t : state.findChildren<QTimer *>()) n += (t->isActive() && t->interval() == 900 * 1000) ? 1 : 0;
        return n;
    };
    EXPECT_EQ(periodic(), 1);
    // A pass that ran again would move this time, so an equal value shows that the second start
    // block ran none.
    const auto firstRun = state.historyFlows().lastHousekeepingRun();
    state.startServices();
    EXPECT_EQ(state.historyFlows().lastHousekeepingRun(), firstRun);
    EXPECT_EQ(periodic(), 1);
}

TEST_F(AppFixture, StoredRecordsLoadAndBadOnesFallBack)
{
    // A changed binding replaces its default in place; an unknown id follows the 42.
    HotkeyRegistry stored;
    // Only two bindings are stored, yet the loaded list has 42 + 1 = 43: captureArea takes over
    // the first default's place, the other defaults are filled in, and extra goes to the end.
    stored.bindings = {HotkeyBinding{"captureArea", HotkeyAction::captureArea, "9", HotkeyModifiers(3)},
                       HotkeyBinding{"extra", HotkeyAction::openHistory, "j", HotkeyModifiers(8)}};
    stored.save(*defaults);
    GeneralPreferences::save(false, *defaults);
    // The value under screenshots is a number where shared has text. The state ends up with no
    // bookmarks at all, the shared one included.
    defaults->setData("vellumark.saveLocationBookmarks", R"({"shared":"L3RtcA==","screenshots":5})");
    // Thirty days the user never chose becomes keep-forever and is written back.
    QDir().mkpath(path("library"));
    QFile f(path("library/history.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"retentionDays":30,"items":[{"id":"EA941DEB-80A4-4028-BAD1-039CB7AEDC11","kind":"screenshot",)"
            R"("createdAt":"2025-03-01T09:30:05Z","fileName":"a.png"}]})");
    f.close();

    AppState state(dependencies());
    ASSERT_EQ(state.hotkeys().bindings.size(), HotkeyRegistry::defaultBindings().size() + 1);
    EXPECT_EQ(state.hotkeys().bindings[0].keyEquivalent, QStringLiteral("9"));
    EXPECT_EQ(state.hotkeys().bindings[1], HotkeyRegistry::defaultBindings()[1]);
    EXPECT_EQ(state.hotkeys().bindings.last().id, QStringLiteral("extra"));
    EXPECT_FALSE(state.showDockIcon());
    EXPECT_TRUE(state.saveFolders().bookmarks().isEmpty());
    ASSERT_TRUE(historyLoaded(state));
    EXPECT_EQ(state.history().retentionDays, 0);
    // The entry dates from March 2025 and would be expired under the stored 30 days. It survives
    // because 0 days keeps entries forever.
    EXPECT_EQ(state.history().items.size(), 1);
    state.historyFlows().writer().flush();
    // The match includes the spaces around the colon, so it depends on how the history encoder
    // lays out its JSON.
    EXPECT_TRUE(readFile(path("library/history.json")).contains("\"retentionDays\" : 0"));
    // Default recording settings are not written back.
    EXPECT_FALSE(defaults->contains("vellumark.recordingConfig"));
}

TEST_F(AppFixture, UnreadableRecordsGiveDefaults)
{
    struct Case {
        const char *key;
        QByteArray data;
    };
    // Covers an object without the expected field, fields of the wrong type and text that is not
    // JSON. After each, all three settings are compared with their defaults, so one bad record
    // must not disturb the others.
    const std::vector<Case> cases = {
        {"general.preferences", "{}"},
        {"general.preferences", R"({"showDockIcon":"no"})"},
        {"vellumark.hotkeys.v1", "not json"},
        {"vellumark.saveLocations", R"({"sharedFolderPath":3})"},
    };
    for (const Case &c : cases) {
        defaults->remove(c.key);
        defaults->setData(c.key, c.data);
        AppState state(dependencies());
        EXPECT_TRUE(state.showDockIcon()) << c.key;
        EXPECT_EQ(state.hotkeys().bindings, HotkeyRegistry::defaultBindings()) << c.key;
        EXPECT_EQ(state.saveLocations(), SaveLocationPreferences{}) << c.key;
        // Removed again so that the next case meets one bad record only.
        defaults->remove(c.key);
    }
    // A stored history file that doesn't decode is moved aside, never overwritten.
    QDir().mkpath(path("library"));
    QFile f(path("library/history.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{broken");
    f.close();
    AppState state(dependencies());
    ASSERT_TRUE(historyLoaded(state));
    EXPECT_EQ(state.history(), HistoryStore::empty());
    // The ending of the new name varies, hence the wildcard. Exactly one match means the broken
    // file was kept, and kept once.
    const QStringList aside = QDir(path("library")).entryList({"history.json.unreadable-*"});
    EXPECT_EQ(aside.size(), 1);
}

TEST_F(AppFixture, ChangedRecordingSettingsAreSavedOnceAndEqualOnesNever)
{
    RecordingConfig changed;
    changed.fps = 24;
    changed.save(*defaults);
    // With the key gone again, the state below starts from default settings and not from 24 fps.
    defaults->remove("vellumark.recordingConfig");
    AppState state(dependencies());
    EXPECT_FALSE(defaults->contains("vellumark.recordingConfig"));
    // Setting an equal value must not create the key; only a real difference is stored.
    state.setRecordingConfig(state.recordingConfig());
    EXPECT_FALSE(defaults->contains("vellumark.recordingConfig"));
    state.setRecordingConfig(changed);
    // Read back without running the event loop, so the setter has to save before it returns.
    EXPECT_EQ(RecordingConfig::load(*defaults).fps, 24);
}

TEST_F(AppFixture, ResignActiveRunsHousekeepingOnlyAfterFiveMinutes)
{
    auto state = makeStarted();
    const auto first = state->historyFlows().lastHousekeepingRun();
    // Without this, two empty values would compare equal below and the test would pass with no
    // pass ever run.
    ASSERT_TRUE(first);
    // The start's pass ended only moments ago, well within five minutes, so this must leave its
    // time unchanged.
    state->handleResignActive();
    EXPECT_EQ(state->historyFlows().lastHousekeepingRun(), first);
}

TEST_F(AppFixture, WillTerminateLeavesTheLastHistoryChangeOnDisk)
{
    auto state = makeStarted();
    StillCaptureResult result;
    result.id = QUuid::createUuid();
    result.createdAt = QDateTime::currentDateTimeUtc();
    result.fileName = "x.png";
    // Only the entry matters here; no image is written at this path.
    result.fileURL = path("Pictures/Vellumark/x.png");
    state->stillCapture().recordCapture(result, false);
    state->handleWillTerminate();
    // The history stores ids in upper case without braces, while QUuid prints lower case, so the
    // id is converted before the search. There is no flush: terminating alone must have written
    // the change.
    EXPECT_TRUE(readFile(path("library/history.json")).contains(result.id.toString(QUuid::WithoutBraces).toUpper().toLatin1()));
}

TEST_F(AppFixture, MemoryPressureTrimsOnlyWhileTheSwitcherIsClosed)
{
    auto state = makeStarted();
    // Drops what the start block logged, so that only the effect of trimming is left to compare.
    switcher->log.clear();
    switcher->presented = true;
    state->trimMemory();
    EXPECT_TRUE(switcher->log.isEmpty());
    switcher->presented = false;
    state->trimMemory();
    EXPECT_EQ(switcher->log, QStringList{"release thumbnails"});
}

TEST_F(AppFixture, MemoryPressureIsWatchedWhereTheKernelOffersIt)
{
    auto d = dependencies();
    d.watchMemoryPressure = true;
    AppState state(std::move(d));
    ASSERT_TRUE(pumpUntil([&] { return state.servicesStarted(); }));
    // A monitor of the test's own tells whether this machine supports the watch, so the test holds
    // both where the kernel offers it and where it does not.
    const bool offered = MemoryPressureMonitor().isActive();
    EXPECT_EQ(state.isWatchingMemoryPressure(), offered);
}
