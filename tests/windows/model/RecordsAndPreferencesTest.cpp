/*
 * Checks how snap preferences and their parts are stored, read back and named, and how window
 * layouts are remembered for each arrangement of displays. The fixture writes raw JSON into a
 * settings file in a temporary directory and loads it through WindowSnapPreferences, so the tests
 * can try input that save() would not write. Missing keys take their defaults, but a value that
 * can't be read rejects the whole record, which is then set aside under a backup key. The
 * remaining tests work on the value types alone and need no file.
 */
#include "platform/SettingsStore.h"
#include "windows/DisplayLayoutMemory.h"
#include "windows/DisplaySetup.h"
#include "windows/SnapTarget.h"
#include "windows/WindowSnapPreferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using A = WindowSnapAction;

// `dir` is declared before `store`, so the directory exists when the store opens its file and is
// removed only after the store is gone.
class PreferencesStore : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> store = std::make_unique<SettingsStore>(dir.filePath("vellumark.conf"));
    WindowSnapPreferences loadFrom(const QByteArray &json)
    {
        // Writes the bytes as they are, so the text may be incomplete or no JSON at all.
        store->setData(WindowSnapPreferences::kKey, json);
        return WindowSnapPreferences::load(*store);
    }
    QStringList backupKeys()
    {
        // Opens the same file through QSettings, which can list its keys. A backup's full key
        // isn't known beforehand, so it is found by its prefix.
        QSettings raw(dir.filePath("vellumark.conf"), QSettings::IniFormat);
        QStringList out;
        for (const QString &k : raw.allKeys())
            if (k.startsWith("windowSnap.preferences.unreadable-")) out << k;
        return out;
    }
};

TEST(SnapRecords, TargetNamesAndStrictRects)
{
    // The title is trimmed and then dropped if it is empty or equals the app's name in any letter
    // case: "  mail \n" adds nothing to "Mail".
    EXPECT_EQ((SnapTarget{"Mail", QStringLiteral("Inbox")}.displayName()), QString::fromUtf8("Mail — Inbox"));
    EXPECT_EQ((SnapTarget{"Mail", QStringLiteral("  mail \n")}.displayName()), "Mail");
    EXPECT_EQ((SnapTarget{"Mail", QStringLiteral(" \t")}.displayName()), "Mail");
    EXPECT_EQ((SnapTarget{"Mail", std::nullopt}.displayName()), "Mail");
    EXPECT_EQ((SnapTarget{"Mail", std::nullopt}), (SnapTarget{"Mail", std::nullopt}));

    // All four numbers have to be present and be numbers: a height of "4" as text is refused,
    // while the extra "z" is ignored.
    EXPECT_FALSE(CodableRect::fromJson(QJsonObject{{"x", 1}, {"y", 2}, {"width", 3}}));
    EXPECT_FALSE(CodableRect::fromJson(QJsonObject{{"x", 1}, {"y", 2}, {"width", 3}, {"height", "4"}}));
    EXPECT_EQ(CodableRect::fromJson(QJsonObject{{"x", 1}, {"y", 2}, {"width", 3}, {"height", 4}, {"z", 5}}),
              CodableRect(1, 2, 3, 4));
    // The frame is missing, and an entry without one can't be placed.
    EXPECT_FALSE(WindowLayoutEntry::fromJson(QJsonObject{{"bundleID", "a"}, {"title", "b"}}));
}

TEST_F(PreferencesStore, DefaultsForMissingKeys)
{
    const auto empty = loadFrom("{}");
    EXPECT_EQ(empty, WindowSnapPreferences::defaultPreferences());
    EXPECT_EQ(empty.gap, 0);
    EXPECT_TRUE(empty.dragToEdgeEnabled && empty.cursorGestureEnabled && empty.snapPreviewEnabled &&
                empty.screenAwareEdgesEnabled);
    EXPECT_FALSE(empty.restoreLayoutOnDisplayChange);
    EXPECT_EQ(empty.edgeThickness, 12);
    EXPECT_EQ(empty.customZones, defaultSnapZones(0.04));
    EXPECT_FALSE(empty.pinFrame);

    const auto gapOnly = loadFrom(R"({"gap":16})");
    WindowSnapPreferences expected;
    expected.gap = 16;
    EXPECT_EQ(gapOnly, expected);

    // An empty list that was stored is a choice and stays empty. Only a missing key brings the
    // default zones back.
    EXPECT_TRUE(loadFrom(R"({"customZones":[]})").customZones.empty());
    // Keys we don't know are ignored.
    EXPECT_EQ(loadFrom(R"({"gap":3,"futureKey":[1,2]})").gap, 3);
    // None of the records above was unreadable, so nothing may have been set aside.
    EXPECT_TRUE(backupKeys().isEmpty());
}

TEST_F(PreferencesStore, FullRecordRoundTripsAndGapIsStoredUnclamped)
{
    WindowSnapPreferences p;
    // Stored and loaded as 200: any limit on the gap has to be applied where it is used, not in
    // the record.
    p.gap = 200;
    p.ignoredBundleIDs = {"org.example.one", "two"};
    p.appRules = {WindowAppRule{"a", A::maximize, 1}, WindowAppRule{"b", std::nullopt, std::nullopt}};
    p.dragToEdgeEnabled = false;
    p.cursorGestureEnabled = false;
    p.edgeThickness = 20;
    p.customZones = {defaultSnapZones(0.1)[1]};
    p.pinFrame = CodableRect(1, 2, 300, 400);
    // Each field is set, most of them away from the default, so that one forgotten by save() or
    // load() shows up in the comparison.
    p.savedLayout = {WindowLayoutEntry{"a", "window", CodableRect(0, 0, 10, 10)}};
    p.snapPreviewEnabled = false;
    p.screenAwareEdgesEnabled = false;
    p.restoreLayoutOnDisplayChange = true;
    p.displayLayoutMemory.record("0,0,1440,900", p.savedLayout);
    p.save(*store);
    // Written to disk first, so that the second store on the same file finds the record.
    store->sync();
    SettingsStore reopened(dir.filePath("vellumark.conf"));
    EXPECT_EQ(WindowSnapPreferences::load(reopened), p);

    // The stored keys are the record's field names; absent optionals are omitted.
    const auto json = QJsonDocument::fromJson(*store->data(WindowSnapPreferences::kKey)).object();
    for (const char *key : {"gap", "ignoredBundleIDs", "appRules", "dragToEdgeEnabled", "cursorGestureEnabled",
                            "edgeThickness", "customZones", "pinFrame", "savedLayout", "restoreLayoutOnDisplayChange",
                            "displayLayoutMemory", "snapPreviewEnabled", "screenAwareEdgesEnabled"})
        EXPECT_TRUE(json.contains(key)) << key;
    // Guards against stray keys: the loop above would miss a fourteenth. A new field has to be
    // added to both the list and this count.
    EXPECT_EQ(json.size(), 13);
    EXPECT_EQ(json["gap"].toDouble(), 200);
    // The second rule has no action, and its key is left out rather than written as null.
    EXPECT_FALSE(json["appRules"].toArray()[1].toObject().contains("preferredAction"));
    p.pinFrame.reset();
    p.save(*store);
    EXPECT_FALSE(QJsonDocument::fromJson(*store->data(WindowSnapPreferences::kKey)).object().contains("pinFrame"));
}

TEST_F(PreferencesStore, UnreadableRecordIsKeptBeforeDefaultsOverwriteIt)
{
    // One bad part is enough to reject a record: an unknown action name, a gap given as text, a
    // layout memory without its layouts, an app rule with nothing but an action, and text that
    // isn't JSON. The first record also holds a sound saved layout, which only the backup keeps.
    const std::vector<QByteArray> unreadable = {
        R"({"customZones":[{"id":"z","name":"Z","normalized":{"x":0,"y":0,"width":1,"height":1},"action":"maximise"}],
            "savedLayout":[{"bundleID":"a","title":"t","frame":{"x":0,"y":0,"width":5,"height":5}}]})",
        R"({"gap":"wide"})",
        R"({"displayLayoutMemory":{"lastSetupID":"x"}})",
        R"({"appRules":[{"preferredAction":"leftHalf"}]})",
        "not json at all",
    };
    for (const auto &data : unreadable) {
        store = std::make_unique<SettingsStore>(dir.filePath("vellumark.conf"));
        // Backups pile up in the one file over the five records, so each round is measured against
        // the count before it.
        const auto before = backupKeys().size();
        EXPECT_EQ(loadFrom(data), WindowSnapPreferences::defaultPreferences()) << data.constData();
        store->sync();
        const auto keys = backupKeys();
        ASSERT_EQ(keys.size(), before + 1) << data.constData();
        // The backup holds the text exactly, so saved layouts can be recovered.
        bool found = false;
        for (const auto &k : keys) found = found || store->data(k) == data;
        EXPECT_TRUE(found) << data.constData();
        // Set aside once: the next launch finds no record and adds no backup.
        store = std::make_unique<SettingsStore>(dir.filePath("vellumark.conf"));
        // The record itself has to be gone. Left in place, it would be set aside again at each
        // launch.
        EXPECT_FALSE(store->contains(WindowSnapPreferences::kKey)) << data.constData();
        EXPECT_EQ(WindowSnapPreferences::load(*store), WindowSnapPreferences::defaultPreferences());
        store->sync();
        EXPECT_EQ(backupKeys().size(), before + 1) << data.constData();
    }
}

TEST(SnapPreferences, AppRuleLookup)
{
    WindowSnapPreferences p;
    // Two rules for the same id: the first in the list wins. Ids are compared with their letter
    // case, and no id finds no rule.
    p.appRules = {WindowAppRule{"x", A::maximize, std::nullopt}, WindowAppRule{"x", A::center, std::nullopt}};
    EXPECT_EQ(p.appRule(QStringLiteral("x"))->preferredAction, A::maximize);
    EXPECT_FALSE(p.appRule(QStringLiteral("X")));
    EXPECT_FALSE(p.appRule(std::nullopt));
}

TEST(DisplaySetups, IdsSummariesAndRounding)
{
    // The same two displays in a different order. The frames are sorted before the id is built, so
    // the order in which displays are reported doesn't change which layout is found.
    const auto a = DisplaySetup::fromFrames({QRectF(0, 0, 1440, 900), QRectF(-1920, 0, 1920, 1080)});
    const auto b = DisplaySetup::fromFrames({QRectF(-1920, 0, 1920, 1080), QRectF(0, 0, 1440, 900)});
    EXPECT_EQ(a.id(), "-1920,0,1920,1080|0,0,1440,900");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.summary(), "2 displays");
    EXPECT_EQ(DisplaySetup::fromFrames({QRectF(0, 0, 1440, 900)}).id(), "0,0,1440,900");
    EXPECT_EQ(DisplaySetup::fromFrames({QRectF(0, 0, 1440, 900)}).summary(), "1 display");
    EXPECT_EQ(DisplaySetup::fromFrames({QRectF(1439.5, 0, 1920.4, 1080)}).id(), "1440,0,1920,1080");
    // Halves round away from zero, so −0.5 becomes −1 just as 1439.5 becomes 1440.
    EXPECT_EQ(DisplaySetup::fromFrames({QRectF(-0.5, 0.2, 100, 100)}).id(), "-1,0,100,100");
    EXPECT_EQ(DisplaySetup::fromFrames({}).id(), "");
    EXPECT_EQ(DisplaySetup::fromFrames({}).summary(), "No displays");
}

TEST(DisplaySetups, MemoryKeepsTwelveArrangements)
{
    DisplayLayoutMemory m;
    const std::vector<WindowLayoutEntry> entries = {WindowLayoutEntry{"a", "t", CodableRect(0, 0, 1, 1)}};
    // The ids start with 100 to 111, all of three digits, so their text order is also their
    // numeric order.
    for (int i = 0; i < 12; ++i) m.record(QString::number(100 + i) + ",0,10,10", entries);
    EXPECT_EQ(m.layouts.size(), 12u);
    m.record("100,0,10,10", {});  // replacing an arrangement prunes nothing
    EXPECT_EQ(m.layouts.size(), 12u);
    // Recording no windows keeps the arrangement with an empty list instead of removing it.
    EXPECT_TRUE(m.layouts["100,0,10,10"].empty());
    m.record("-5,0,10,10", entries);  // sorts first, but is the one just recorded
    EXPECT_EQ(m.layouts.size(), 12u);
    EXPECT_TRUE(m.layouts.count("-5,0,10,10"));
    EXPECT_FALSE(m.layouts.count("100,0,10,10"));  // the first other id in code-point order
    EXPECT_EQ(m.lastSetupID, "-5,0,10,10");
    // "-5" sorts before "-9" and before "101", so it is now the first id other than the new one
    // and makes room for it.
    m.record("-9,0,10,10", entries);
    EXPECT_FALSE(m.layouts.count("-5,0,10,10"));

    EXPECT_EQ(DisplayLayoutMemory::fromJson(m.toJson()), m);
    const auto noLast = DisplayLayoutMemory::fromJson(QJsonObject{{"layouts", QJsonObject{}}});
    ASSERT_TRUE(noLast);
    EXPECT_FALSE(noLast->lastSetupID);
    // The layouts are required, while the last setup's id may be absent.
    EXPECT_FALSE(DisplayLayoutMemory::fromJson(QJsonObject{{"lastSetupID", "x"}}));
}

}  // namespace
