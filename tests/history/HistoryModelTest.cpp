/*
 * Fixes the exact form of the history file and the behaviour of the operations on a history. The
 * format tests compare encoded bytes and check that a file decodes as a whole or not at all. The
 * operation tests cover adding, expiry, dropping entries whose file is gone, filtering and the
 * one-time change of the retention. The last test reads from disk and checks that whatever can't
 * be taken as a history is moved aside and kept. Times are fixed UTC values handed to the calls,
 * so expiry doesn't depend on the clock.
 */
#include "history/Fixtures.h"
#include "history/HistoryIndexWriter.h"
#include "history/HistoryStore.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace historytest;

namespace {

QDateTime utc(const char *iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC(); }

// Without a path the entry has no file URL and is named gone.png; with one, the name is the part
// after the last slash. QUuid reads ids with or without braces, and the tests use both. The kind
// stays at its default, which is written as a screenshot.
HistoryItem item(const char *uuid, const char *created, std::optional<QString> path = std::nullopt)
{
    HistoryItem i;
    i.id = QUuid::fromString(QString::fromLatin1(uuid));
    i.createdAt = utc(created);
    i.fileName = path ? path->section(QLatin1Char('/'), -1) : QStringLiteral("gone.png");
    i.fileURL = path;
    return i;
}

// A file that can't be opened gives empty bytes, so a comparison proves something only when the
// expected contents are not empty.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(HistoryFile, WritesTheExactForm)
{
    HistoryStore store;
    store.retentionDays = 7;
    HistoryItem full = item("{0f8fad5b-d9cb-469f-a165-70867728950e}", "2025-03-01T09:30:05Z",
                            QStringLiteral("/home/ann/Pictures/Vellumark/Rec 1.mp4"));
    full.createdAt = full.createdAt.addMSecs(740);  // never written: whole seconds only
    full.kind = CaptureKind::recording;
    full.pixelWidth = 1920;
    full.pixelHeight = 1080;
    full.durationSeconds = 12.5;
    full.sourceFileName = QStringLiteral("a\"b/c");
    HistoryItem bare = item("7c9e6679-7425-40de-944b-e07fc1f90ae7", "2024-12-31T23:59:59Z");
    store.items = {full, bare};

    // What counts here is the bytes, not only the meaning: keys in alphabetical order, a space on
    // both sides of the colon, slashes written as \/ and ids in upper case. Optional fields
    // without a value are left out, as the second entry shows.
    const QByteArray expected = R"({
  "items" : [
    {
      "createdAt" : "2025-03-01T09:30:05Z",
      "durationSeconds" : 12.5,
      "fileName" : "Rec 1.mp4",
      "fileURL" : "file:\/\/\/home\/ann\/Pictures\/Vellumark\/Rec%201.mp4",
      "id" : "0F8FAD5B-D9CB-469F-A165-70867728950E",
      "kind" : "recording",
      "pixelHeight" : 1080,
      "pixelWidth" : 1920,
      "sourceFileName" : "a\"b\/c"
    },
    {
      "createdAt" : "2024-12-31T23:59:59Z",
      "fileName" : "gone.png",
      "id" : "7C9E6679-7425-40DE-944B-E07FC1F90AE7",
      "kind" : "screenshot"
    }
  ],
  "retentionDays" : 7
})";
    EXPECT_EQ(HistoryStore::encode(store).value_or("<failed>"), expected);

    // It reads back to the same store, apart from the dropped milliseconds.
    full.createdAt = utc("2025-03-01T09:30:05Z");
    store.items[0] = full;
    // Decodes the fixed text and not the encoder's output, so a mistake shared by both directions
    // can't cancel itself out.
    EXPECT_EQ(HistoryStore::decode(expected), store);

    // An empty list stays on one line, unlike a list with entries.
    EXPECT_EQ(HistoryStore::encode(HistoryStore{}).value_or("<failed>"), "{\n  \"items\" : [],\n  \"retentionDays\" : 0\n}");
    // A number JSON can't hold fails the encoding instead of writing garbage.
    bare.durationSeconds = std::numeric_limits<double>::quiet_NaN();
    // JSON has no way to write NaN, and one such value makes the whole encoding fail, not just its
    // entry.
    EXPECT_FALSE(HistoryStore::encode(HistoryStore{{bare}, 0}));
}

TEST(HistoryFile, DecodingIsAllOrNothing)
{
    // The body under test follows a good entry, so a refusal shows that the good one is not kept
    // by itself. Both texts go in with a single arg() call, so a percent sequence in the body
    // would not be taken for a place marker.
    const auto file = [](const QString &itemBody, const QString &retention = QStringLiteral("0")) {
        return QStringLiteral(R"({"retentionDays": %1, "items": [
            {"createdAt":"2025-01-01T00:00:00Z","fileName":"ok.png","id":"0F8FAD5B-D9CB-469F-A165-70867728950E","kind":"screenshot"},
            {%2}]})")
            .arg(retention, itemBody)
            .toUtf8();
    };
    // Name and id only: a case adds its own kind and date, or leaves one out to see the file
    // refused.
    const QString base = QStringLiteral(R"("fileName":"b.png","id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7")");
    struct Case {
        const char *what;
        QString body;
        bool decodes;
    };
    const std::vector<Case> cases = {
        {"plain", base + R"(,"kind":"recording","createdAt":"2025-01-02T03:04:05Z")", true},
        {"null optionals and unknown keys",
         base + R"(,"kind":"recording","createdAt":"2025-01-02T03:04:05Z","fileURL":null,"pixelWidth":null,"extra":[1])", true},
        {"time zone offset", base + R"(,"kind":"recording","createdAt":"2025-01-02T05:04:05+02:00")", true},
        {"lower-case id", R"("fileName":"b.png","id":"7c9e6679-7425-40de-944b-e07fc1f90ae7","kind":"recording","createdAt":"2025-01-02T03:04:05Z")", true},
        {"unknown kind", base + R"(,"kind":"video","createdAt":"2025-01-02T03:04:05Z")", false},
        {"no date", base + R"(,"kind":"recording")", false},
        {"fractional seconds", base + R"(,"kind":"recording","createdAt":"2025-01-02T03:04:05.250Z")", false},
        {"date without zone", base + R"(,"kind":"recording","createdAt":"2025-01-02T03:04:05")", false},
        {"id no UUID", R"("fileName":"b.png","id":"nope","kind":"recording","createdAt":"2025-01-02T03:04:05Z")", false},
        {"width not whole", base + R"(,"kind":"recording","createdAt":"2025-01-02T03:04:05Z","pixelWidth":3.5)", false},
        {"name not text", R"("fileName":3,"id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","kind":"recording","createdAt":"2025-01-02T03:04:05Z")", false},
        {"not a file URL", base + R"(,"kind":"recording","createdAt":"2025-01-02T03:04:05Z","fileURL":"https:\/\/example.com\/a.png")", false},
    };
    for (const Case &c : cases) {
        const auto store = HistoryStore::decode(file(c.body));
        EXPECT_EQ(store.has_value(), c.decodes) << c.what;
        if (store) {
            EXPECT_EQ(store->items.size(), 2) << c.what;
            // Holds for each accepted body, also the one with an offset: 05:04:05 at +02:00 is
            // 03:04:05 in UTC.
            EXPECT_EQ(store->items[1].createdAt, utc("2025-01-02T03:04:05Z")) << c.what;
        }
    }
    // The outer members are just as strict: the retention must be present and whole, and the items
    // must be a list.
    EXPECT_FALSE(HistoryStore::decode(R"({"items":[]})"));
    EXPECT_FALSE(HistoryStore::decode(R"({"retentionDays":2.5,"items":[]})"));
    EXPECT_FALSE(HistoryStore::decode(R"({"retentionDays":2,"items":{}})"));
    EXPECT_FALSE(HistoryStore::decode("not json"));
}

TEST(HistoryFile, RetentionFromTheFileIsBounded)
{
    // Whole numbers outside 0 to 365 are moved to the nearer end instead of failing the file, even
    // when they don't fit an int: 400 and 1e30 give 365, -5 gives 0.
    const std::vector<std::pair<const char *, int>> cases = {
        {"30", 30}, {"400", 365}, {"-5", 0}, {"1e30", 365}, {"-1e30", 0}, {"9223372036854775807", 365}};
    for (const auto &[text, expected] : cases) {
        const auto store = HistoryStore::decode(QByteArray(R"({"items":[],"retentionDays":)") + text + "}");
        ASSERT_TRUE(store) << text;
        EXPECT_EQ(store->retentionDays, expected) << text;
    }
    // A store built in memory with an absurd retention still expires sanely.
    HistoryStore store{{item("0F8FAD5B-D9CB-469F-A165-70867728950E", "2000-01-01T00:00:00Z")}, INT_MAX};
    // The entry is 9132 days old. INT_MAX days would keep it, so its removal shows that the limit
    // also holds for a retention that never went through the decoder.
    EXPECT_EQ(store.pruneExpired(utc("2025-01-01T00:00:00Z")).size(), 1);
}

TEST(HistoryStoreOps, AddReplacesTheSameFileAndExpires)
{
    const QDateTime now = utc("2025-06-01T12:00:00Z");
    const QString shot = QStringLiteral("/p/Shot.png");
    HistoryStore store;
    store.retentionDays = 1;
    store.items = {item("11111111-1111-1111-1111-111111111111", "2025-06-01T11:00:00Z", shot),
                   item("22222222-2222-2222-2222-222222222222", "2025-06-01T10:00:00Z"),
                   item("33333333-3333-3333-3333-333333333333", "2025-06-01T09:00:00Z", shot),
                   item("44444444-4444-4444-4444-444444444444", "2025-05-20T09:00:00Z", QStringLiteral("/p/old.png"))};
    const HistoryItem fresh = item("55555555-5555-5555-5555-555555555555", "2025-06-01T12:00:00Z", shot);
    // The two older entries for Shot.png give way to the new one and are not reported. Only
    // old.png is returned, twelve days old against a retention of one day. That leaves 4 - 2 - 1 +
    // 1 = 2 entries.
    const QList<HistoryItem> expired = store.add(fresh, now);
    ASSERT_EQ(expired.size(), 1);
    EXPECT_EQ(expired[0].fileURL, QStringLiteral("/p/old.png"));
    ASSERT_EQ(store.items.size(), 2);
    // The new entry goes to the front, which keeps the list newest first.
    EXPECT_EQ(store.items[0], fresh);
    EXPECT_FALSE(store.items[1].fileURL);  // entries without a file are never de-duplicated
}

TEST(HistoryStoreOps, ExpiryCutoffIsStrict)
{
    const QDateTime now = utc("2025-06-01T12:00:00Z");
    HistoryStore store;
    store.items = {item("11111111-1111-1111-1111-111111111111", "2025-05-31T12:00:00Z"),   // exactly one day
                   item("22222222-2222-2222-2222-222222222222", "2025-05-31T11:59:59Z"),   // a second more
                   item("33333333-3333-3333-3333-333333333333", "2020-01-01T00:00:00Z")};
    // Zero or less means keep forever, so even the entry from 2020 stays. Each pass prunes a copy,
    // so the original still has its three entries for the check below.
    for (const int keepForever : {0, -3}) {
        HistoryStore copy = store;
        copy.retentionDays = keepForever;
        EXPECT_TRUE(copy.pruneExpired(now).isEmpty());
        EXPECT_EQ(copy.items.size(), 3);
    }
    // One day before now is 2025-05-31T12:00:00Z. The entry of exactly that time stays, the one a
    // second older goes, and the removed entries come back in the order they had in the store.
    store.retentionDays = 1;
    const QList<HistoryItem> removed = store.pruneExpired(now);
    ASSERT_EQ(removed.size(), 2);
    EXPECT_EQ(removed[0].createdAt, utc("2025-05-31T11:59:59Z"));
    EXPECT_EQ(removed[1].createdAt, utc("2020-01-01T00:00:00Z"));
    ASSERT_EQ(store.items.size(), 1);
    EXPECT_EQ(store.items[0].createdAt, utc("2025-05-31T12:00:00Z"));
}

TEST(HistoryStoreOps, OnlyCertainlyMissingFilesAreDropped)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    ASSERT_TRUE(writeFile(root + "/here.png"));
    ASSERT_TRUE(QDir(root).mkdir("loop-parent"));
    // A path whose lookup fails with ELOOP, not "no such file".
    ASSERT_EQ(::symlink("loop", QFile::encodeName(root + "/loop").constData()), 0);
    // A path under a file: ENOTDIR.
    struct Case {
        const char *what;
        std::optional<QString> path;
        bool removed;
    };
    // An entry goes only when its file is missing while its folder is there. A missing folder may
    // belong to a volume that isn't mounted, and any other lookup error doesn't prove that the
    // file is gone, so in doubt the entry stays.
    const std::vector<Case> cases = {
        {"file present", root + "/here.png", false},
        {"file gone, folder present", root + "/gone.png", true},
        {"folder gone too (unmounted volume)", root + "/unplugged/gone.png", false},
        {"no file URL", std::nullopt, false},
        {"lookup fails with a loop", root + "/loop/gone.png", false},
        {"a file where the folder should be", root + "/here.png/gone.png", false},
    };
    HistoryStore store;
    for (const Case &c : cases) {
        HistoryItem i = item("11111111-1111-1111-1111-111111111111", "2025-01-01T00:00:00Z", c.path);
        // The entries share one id and one date, so the name carries the case's label, and the
        // loop below uses it to find out which were removed.
        i.fileName = QString::fromLatin1(c.what);
        store.items.append(i);
    }
    const QList<HistoryItem> removed = store.removeMissingFiles();
    for (const Case &c : cases) {
        const bool wasRemoved = std::any_of(removed.begin(), removed.end(),
                                            [&](const HistoryItem &i) { return i.fileName == QLatin1String(c.what); });
        EXPECT_EQ(wasRemoved, c.removed) << c.what;
    }
    // No entry may get lost or be listed twice: of the six cases one is removed and five stay.
    EXPECT_EQ(store.items.size() + removed.size(), cases.size());
}

TEST(HistoryStoreOps, FilteredKeepsOrder)
{
    HistoryStore store;
    for (int i = 0; i < 4; ++i) {
        HistoryItem it = item("11111111-1111-1111-1111-111111111111", "2025-01-01T00:00:00Z");
        it.kind = i % 2 ? CaptureKind::recording : CaptureKind::screenshot;
        // Id and date are the same for the four entries, so the running number in the name is what
        // shows their order.
        it.fileName = QString::number(i);
        store.items.append(it);
    }
    // Without a kind there is no filter, and the whole list comes back.
    EXPECT_EQ(store.filtered(std::nullopt), store.items);
    const auto recordings = store.filtered(CaptureKind::recording);
    ASSERT_EQ(recordings.size(), 2);
    EXPECT_EQ(recordings[0].fileName, "1");
    EXPECT_EQ(recordings[1].fileName, "3");
}

TEST(HistoryStoreOps, RetentionMigrationRunsOnce)
{
    struct Case {
        const char *what;
        // No value means that the key was never written to the settings, which is how a first
        // start looks.
        std::optional<bool> migrated, userChose;
        int stored, expected;
    };
    // Only a stored 30 that the user did not pick turns into 0, and only before the migration has
    // run. Another value such as 14 stays, because it can't be the old default.
    const std::vector<Case> cases = {
        {"fresh install", std::nullopt, std::nullopt, 0, 0},
        {"old default never picked", std::nullopt, std::nullopt, 30, 0},
        {"30 picked by the user", std::nullopt, true, 30, 30},
        {"other value", std::nullopt, std::nullopt, 14, 14},
        {"already migrated", true, std::nullopt, 30, 30},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        // A new settings file for each case, since the marker set by one migration would switch
        // off the next.
        SettingsStore defaults(dir.filePath("v.conf"));
        if (c.migrated) defaults.setBool(kRetentionKeepForeverMigratedKey, *c.migrated);
        if (c.userChose) defaults.setBool(kRetentionUserChoseKey, *c.userChose);
        EXPECT_EQ(HistoryStore::migrateRetentionDays(c.stored, defaults), c.expected) << c.what;
        EXPECT_TRUE(defaults.boolValue(kRetentionKeepForeverMigratedKey)) << c.what;
        // Later starts leave the value alone.
        EXPECT_EQ(HistoryStore::migrateRetentionDays(30, defaults), 30) << c.what;
    }
}

TEST(HistoryFileRead, MissingGoodAndBadFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("history.json");

    // A missing file is the normal first start: it gives an empty history and is told apart from a
    // file that was refused.
    HistoryFileRead missing = readHistoryFile(path);
    EXPECT_EQ(missing.outcome, HistoryFileRead::Outcome::missing);
    EXPECT_EQ(missing.store, HistoryStore::empty());

    HistoryStore good{{item("0F8FAD5B-D9CB-469F-A165-70867728950E", "2025-01-01T00:00:00Z", QStringLiteral("/p/a.png"))}, 30};
    ASSERT_TRUE(writeFile(path, *HistoryStore::encode(good)));
    HistoryFileRead loaded = readHistoryFile(path);
    EXPECT_EQ(loaded.outcome, HistoryFileRead::Outcome::loaded);
    EXPECT_EQ(loaded.store, good);

    // One bad item: the user's file is kept aside, the history starts empty.
    const QByteArray bad = R"({"retentionDays":3,"items":[{"createdAt":"2025-01-01T00:00:00Z","fileName":"a","id":"0F8FAD5B-D9CB-469F-A165-70867728950E","kind":"video"}]})";
    ASSERT_TRUE(writeFile(path, bad));
    HistoryFileRead aside = readHistoryFile(path);
    EXPECT_EQ(aside.outcome, HistoryFileRead::Outcome::movedAside);
    EXPECT_EQ(aside.store, HistoryStore::empty());
    // The steps below put something new at this same path, which works only because the read
    // before them has moved the old thing away.
    EXPECT_FALSE(exists(path));
    // Only the start of the name is checked, as the rest is not fixed here.
    EXPECT_TRUE(QFileInfo(aside.asidePath).fileName().startsWith("history.json.unreadable-"));
    EXPECT_EQ(readAll(aside.asidePath), bad);

    // Something that can't be read as a file at all is kept aside too.
    ASSERT_TRUE(QDir(dir.path()).mkdir("history.json"));
    HistoryFileRead unreadable = readHistoryFile(path);
    EXPECT_EQ(unreadable.outcome, HistoryFileRead::Outcome::movedAside);
    EXPECT_TRUE(QFileInfo(unreadable.asidePath).isDir());

    // Never read through a link or from a device or a pipe: an endless device
    // once made every start run out of memory, a pipe made it wait forever.
    ASSERT_TRUE(writeFile(dir.filePath("elsewhere.json"), *HistoryStore::encode(good)));
    ASSERT_TRUE(QFile::link(dir.filePath("elsewhere.json"), path));
    HistoryFileRead linked = readHistoryFile(path);
    EXPECT_EQ(linked.outcome, HistoryFileRead::Outcome::movedAside);
    // The link itself was moved, not the file it points to; the last check finds that file
    // unchanged.
    EXPECT_TRUE(QFileInfo(linked.asidePath).isSymLink());
    ASSERT_TRUE(QFile::link("/dev/zero", path));
    EXPECT_EQ(readHistoryFile(path).outcome, HistoryFileRead::Outcome::movedAside);
    // Opening a pipe for reading normally waits for a writer, and there is none here. A reader
    // that opened it that way would hang this test instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    EXPECT_EQ(readHistoryFile(path).outcome, HistoryFileRead::Outcome::movedAside);
    // This check doesn't follow links, so a link left behind would be noticed even if its target
    // were gone.
    EXPECT_FALSE(exists(path));
    EXPECT_EQ(readAll(dir.filePath("elsewhere.json")), *HistoryStore::encode(good));
}
