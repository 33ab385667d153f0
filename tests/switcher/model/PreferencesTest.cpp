/*
 * Covers how the switcher's preferences are built, written as JSON, read back, normalised and
 * migrated. The plain tests work on values in memory; the fixture tests go through a settings
 * store in a temporary directory, which holds the JSON record and two flags saying that a one-time
 * migration has been done. Loading reads the record, applies the migrations whose flag is missing
 * and puts the shortcut slots in order, while an unreadable record gives the defaults and stays as
 * it is. The order of calls matters in the store tests: flags and record are set up first, then
 * loaded, and the store is inspected last.
 */
#include "platform/SettingsStore.h"
#include "switcher/WindowPeekEntry.h"
#include "switcher/WindowPeekPreferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kKey = WindowPeekPreferences::kStoreKey;

// GoogleTest builds a new fixture for each test, so each starts with an empty directory and a
// store with neither record nor flags.
class PreferencesStore : public ::testing::Test {
protected:
    // Has to stay above the store: members are built in order of declaration, and the store's path
    // comes from this directory, which also outlives it on destruction.
    QTemporaryDir dir;
    SettingsStore store{dir.filePath("vellumark.conf")};

    // Writes the record directly, bypassing save, so that nothing is normalised and a test can
    // store records that save would not produce.
    void storeJson(const QJsonObject &o) { store.setData(kKey, QJsonDocument(o).toJson(QJsonDocument::Compact)); }
    // True means the migration counts as done; load then leaves the matching field to the record.
    void setFlags(bool live, bool release)
    {
        store.setBool(WindowPeekPreferences::kLiveOffFlag, live);
        store.setBool(WindowPeekPreferences::kReleaseToSelectFlag, release);
    }
    // Dereferences the stored data unchecked, so call it only when a record has been written.
    QJsonObject stored() const { return QJsonDocument::fromJson(*store.data(kKey)).object(); }
};

// A complete slot that parses as it stands; tests remove or add one key to get a single defect.
// Modifiers are a bit set, in which 2 stands for option.
QJsonObject slot(const QString &id, bool enabled, const QString &key, int modifiers)
{
    return QJsonObject{{"id", id},          {"enabled", enabled},    {"keyEquivalent", key},
                       {"modifiers", modifiers}, {"scope", "allWindows"}, {"activation", "releaseToSelect"}};
}

}  // namespace

TEST(SwitcherPreferences, DefaultsHaveNineSlotsWithAltTabFirst)
{
    const auto &d = WindowPeekPreferences::defaults();
    ASSERT_EQ(d.shortcuts.size(), 9u);
    EXPECT_EQ(d.shortcuts[0].id, "peek-0");
    EXPECT_TRUE(d.shortcuts[0].enabled);
    EXPECT_EQ(d.shortcuts[0].keyEquivalent, "tab");
    EXPECT_EQ(d.shortcuts[0].modifiers, HotkeyModifiers::option());
    // Slot 0 is the only one with a key; the other eight exist with ids by position but are off
    // and empty.
    for (int i = 1; i < 9; ++i) {
        EXPECT_EQ(d.shortcuts[static_cast<size_t>(i)].id, QStringLiteral("peek-%1").arg(i));
        EXPECT_FALSE(d.shortcuts[static_cast<size_t>(i)].enabled);
        EXPECT_TRUE(d.shortcuts[static_cast<size_t>(i)].keyEquivalent.isEmpty());
    }
    EXPECT_EQ(d.style, WindowPeekStyle::thumbnails);
    EXPECT_EQ(d.activation, WindowPeekActivation::releaseToSelect);
    EXPECT_EQ(d.compactThreshold, 36);
    EXPECT_EQ(d.listDirection, WindowPeekListDirection::vertical);
}

TEST(SwitcherPreferences, RoundTripKeepsEveryFieldAndLeavesOutAbsentOverride)
{
    // Fields are moved off their defaults, such as the threshold from 36 to -3, because one that
    // toJson forgot would return as its default and break the comparison below.
    WindowPeekPreferences p;
    p.enabled = false;
    p.style = WindowPeekStyle::titles;
    p.activation = WindowPeekActivation::keepOpen;
    p.autoSize = false;
    p.groupByApp = false;
    p.searchEnabled = false;
    // A negative threshold has to come back unchanged; neither writing nor reading limits it to a
    // range.
    p.compactThreshold = -3;
    p.forceCompactList = true;
    p.listDirection = WindowPeekListDirection::horizontal;
    p.middleClickCloses = false;
    p.swipeAway = WindowPeekSwipeAction::close;
    p.swipeToward = WindowPeekSwipeAction::none;
    p.showWindowControls = false;
    p.liveThumbnails = true;
    p.excludeOwnApp = false;
    p.ignoredBundleIDs = {"org.example.Viewer", "firefox-esr"};
    p.shortcuts[3].enabled = true;
    p.shortcuts[3].keyEquivalent = "a";
    p.shortcuts[3].modifiers = HotkeyModifiers{HotkeyModifiers::control(), HotkeyModifiers::shift()};
    p.shortcuts[3].scope = WindowPeekScope::sameApp;
    p.shortcuts[3].styleOverride = WindowPeekStyle::appIcons;
    const QByteArray json = p.toJson();
    const auto back = WindowPeekPreferences::fromJson(json);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, p);
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    // Pins the number of keys at the top level. A new stored field changes this count and the one
    // in the migration test below.
    EXPECT_EQ(o.size(), 18);
    const QJsonArray slotArray = o.value("shortcuts").toArray();
    // A missing override writes no key at all, not a null; the reader accepts both.
    EXPECT_FALSE(slotArray[0].toObject().contains("styleOverride"));
    EXPECT_EQ(slotArray[3].toObject().value("styleOverride").toString(), "appIcons");
    // Control and shift combine to the number 5, so stored records depend on the values of these
    // bits.
    EXPECT_EQ(slotArray[3].toObject().value("modifiers").toInt(), 5);
}

TEST(SwitcherPreferences, NormalisingSlots)
{
    struct Case {
        const char *name;
        std::vector<WindowPeekShortcut> in;
        std::vector<QString> ids;
        QString firstKey;
        HotkeyModifiers firstModifiers;
    };
    // Leaves scope, activation and override at their defaults, since the cases vary only id, key,
    // modifiers and the enabled flag.
    auto slotNamed = [](const QString &id, const QString &key, HotkeyModifiers m, bool enabled) {
        WindowPeekShortcut s;
        s.id = id;
        s.keyEquivalent = key;
        s.modifiers = m;
        s.enabled = enabled;
        return s;
    };
    std::vector<WindowPeekShortcut> twelve;
    for (int i = 0; i < 12; ++i) twelve.push_back(slotNamed(QStringLiteral("x%1").arg(i), "b", {}, false));
    // Added slots are named by position, so three given slots are followed by peek-3 up to peek-8.
    // Slot 0 gets tab and option together only when its key is empty: command without a key is
    // replaced too, while space without modifiers is a valid choice and stays.
    const std::vector<Case> cases = {
        {"empty becomes defaults", {}, {"peek-0", "peek-1", "peek-2", "peek-3", "peek-4", "peek-5", "peek-6", "peek-7", "peek-8"},
         "tab", HotkeyModifiers::option()},
        {"three keep ids and gain six",
         {slotNamed("a", "space", {}, false), slotNamed("b", "", {}, false), slotNamed("c", "", {}, false)},
         {"a", "b", "c", "peek-3", "peek-4", "peek-5", "peek-6", "peek-7", "peek-8"}, "space", HotkeyModifiers()},
        {"twelve keep the first nine", twelve, {"x0", "x1", "x2", "x3", "x4", "x5", "x6", "x7", "x8"}, "b",
         HotkeyModifiers()},
        {"empty key with command gets tab and option", {slotNamed("peek-0", "", HotkeyModifiers::command(), false)},
         {"peek-0", "peek-1", "peek-2", "peek-3", "peek-4", "peek-5", "peek-6", "peek-7", "peek-8"}, "tab",
         HotkeyModifiers::option()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WindowPeekPreferences p;
        p.shortcuts = c.in;
        p.normalizeShortcuts();
        ASSERT_EQ(p.shortcuts.size(), c.ids.size());
        for (size_t i = 0; i < c.ids.size(); ++i) EXPECT_EQ(p.shortcuts[i].id, c.ids[i]);
        // The slots given here are all disabled, so it is the normalising that turns the first one
        // on.
        EXPECT_TRUE(p.shortcuts[0].enabled);
        EXPECT_EQ(p.shortcuts[0].keyEquivalent, c.firstKey);
        EXPECT_EQ(p.shortcuts[0].modifiers, c.firstModifiers);
        // Slot 0 is left out because it may have been altered, and the limit of 9 is for the case
        // of twelve, whose last three are cut. With no input the loop does not run.
        for (size_t i = 1; i < c.in.size() && i < 9; ++i) EXPECT_EQ(p.shortcuts[i], c.in[i]);
    }
}

TEST(SwitcherPreferences, UnreadableRecordsFallBackWhole)
{
    // Starts from a slot that parses, so the missing key is the only possible reason for the
    // refusal.
    QJsonObject noModifiers = slot("peek-0", true, "tab", 2);
    noModifiers.remove("modifiers");
    QJsonObject badOverride = slot("peek-0", true, "tab", 2);
    badOverride.insert("styleOverride", "Thumbnails");
    // One defect is enough to refuse the whole record; there is no partial result. Names are case
    // sensitive, 1 is not taken for true, and 1e12 lies beyond the 2147483647 a 32 bit integer can
    // hold.
    const std::vector<std::pair<const char *, QByteArray>> cases = {
        {"not json", "{"},
        {"an array", "[]"},
        {"style not a raw value", R"({"style":"Thumbnails"})"},
        {"boolean as number", R"({"enabled":1})"},
        {"threshold not whole", R"({"compactThreshold":1.5})"},
        {"threshold too big", R"({"compactThreshold":1e12})"},
        {"ignored list with a number", R"({"ignoredBundleIDs":["a",3]})"},
        {"slot without modifiers", QJsonDocument(QJsonObject{{"shortcuts", QJsonArray{noModifiers}}}).toJson()},
        {"slot with capitalised override", QJsonDocument(QJsonObject{{"shortcuts", QJsonArray{badOverride}}}).toJson()},
    };
    for (const auto &[name, json] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(WindowPeekPreferences::fromJson(json).has_value());
    }
    // Missing and null keys take their defaults one by one.
    const auto partial = WindowPeekPreferences::fromJson(R"({"style":"titles","autoSize":null,"unknown":7})");
    // The key the reader does not know is ignored, so a record with additional keys still loads.
    ASSERT_TRUE(partial.has_value());
    WindowPeekPreferences expected;
    expected.style = WindowPeekStyle::titles;
    EXPECT_EQ(*partial, expected);
    // A null override reads as no override, whereas the misspelt one above refuses the record.
    QJsonObject nullOverride = slot("peek-0", true, "tab", 2);
    nullOverride.insert("styleOverride", QJsonValue::Null);
    const auto withNull = WindowPeekPreferences::fromJson(QJsonDocument(QJsonObject{{"shortcuts", QJsonArray{nullOverride}}}).toJson());
    ASSERT_TRUE(withNull.has_value());
    EXPECT_FALSE(withNull->shortcuts[0].styleOverride.has_value());
}

TEST_F(PreferencesStore, EmptyRecordWithoutFlagsMigratesAndWritesDefaultsBack)
{
    // An empty object is a readable record, unlike nothing stored, so the migrations run and their
    // result is written.
    storeJson(QJsonObject{});
    EXPECT_EQ(WindowPeekPreferences::load(store), WindowPeekPreferences::defaults());
    EXPECT_TRUE(store.boolValue(WindowPeekPreferences::kLiveOffFlag));
    EXPECT_TRUE(store.boolValue(WindowPeekPreferences::kReleaseToSelectFlag));
    // The record itself has grown from no keys to the full set, so the next load reads the
    // migrated values from the store.
    EXPECT_EQ(WindowPeekPreferences::fromJson(*store.data(kKey)), WindowPeekPreferences::defaults());
    EXPECT_EQ(stored().size(), 18);
}

TEST_F(PreferencesStore, MigrationsRunOnceThenTheUsersChoicesStay)
{
    storeJson(QJsonObject{{"liveThumbnails", true}, {"activation", "keepOpen"}});
    const auto first = WindowPeekPreferences::load(store);
    // Both stored values are overruled because their flags are missing: live pictures go off and
    // the switcher selects on release.
    EXPECT_FALSE(first.liveThumbnails);
    EXPECT_EQ(first.activation, WindowPeekActivation::releaseToSelect);

    WindowPeekPreferences chosen = first;
    chosen.liveThumbnails = true;
    chosen.activation = WindowPeekActivation::keepOpen;
    // The same two values as in the first record, but saved after the migrations. Were the flags
    // not kept, the next load would reset them again.
    WindowPeekPreferences::save(chosen, store);
    const auto later = WindowPeekPreferences::load(store);
    EXPECT_TRUE(later.liveThumbnails);
    EXPECT_EQ(later.activation, WindowPeekActivation::keepOpen);
}

TEST_F(PreferencesStore, FreshInstallKeepsTheFirstKeepOpenChoice)
{
    // Nothing stored: the defaults, and a later save of the user's first
    // choice must survive the next start.
    EXPECT_EQ(WindowPeekPreferences::load(store), WindowPeekPreferences::defaults());
    // Loading from an empty store returns the defaults without writing a record.
    EXPECT_FALSE(store.contains(kKey));
    WindowPeekPreferences chosen = WindowPeekPreferences::defaults();
    chosen.activation = WindowPeekActivation::keepOpen;
    WindowPeekPreferences::save(chosen, store);
    // The migration has to count as done by now, or keepOpen would be turned back as in the test
    // above.
    EXPECT_EQ(WindowPeekPreferences::load(store).activation, WindowPeekActivation::keepOpen);
}

TEST_F(PreferencesStore, WithBothFlagsNothingIsWrittenUnlessTheHoverWasOn)
{
    setFlags(true, true);
    // A short record with two keys: had load written it back, it would hold the full set and the
    // byte comparison below would fail.
    const QByteArray kept = R"({"liveThumbnails":true,"activation":"keepOpen"})";
    store.setData(kKey, kept);
    const auto p = WindowPeekPreferences::load(store);
    EXPECT_TRUE(p.liveThumbnails);
    EXPECT_EQ(p.activation, WindowPeekActivation::keepOpen);
    EXPECT_EQ(*store.data(kKey), kept);

    // This field is corrected regardless of the flags: it is loaded as off, and the corrected
    // record is stored.
    store.setData(kKey, R"({"dockPeekEnabled":true})");
    EXPECT_FALSE(WindowPeekPreferences::load(store).dockPeekEnabled);
    // The fallback of true makes a missing key fail as well; the record has to say false
    // explicitly. The save test below relies on the same.
    EXPECT_FALSE(stored().value("dockPeekEnabled").toBool(true));
}

TEST_F(PreferencesStore, UnreadableStoredDataIsLeftAloneAndFlagsUntouched)
{
    const QByteArray bad = R"({"style":"Thumbnails"})";
    store.setData(kKey, bad);
    EXPECT_EQ(WindowPeekPreferences::load(store), WindowPeekPreferences::defaults());
    EXPECT_EQ(*store.data(kKey), bad);
    // The migrations must not count as done for a record that could not be read, hence neither
    // flag may appear.
    EXPECT_FALSE(store.contains(WindowPeekPreferences::kLiveOffFlag));
    EXPECT_FALSE(store.contains(WindowPeekPreferences::kReleaseToSelectFlag));
}

TEST_F(PreferencesStore, LoadedSlotZeroIsNormalised)
{
    // With both flags set no migration interferes, so differences in the result come from
    // normalising alone.
    setFlags(true, true);
    struct Case {
        QJsonObject slot0;
        QString key;
        HotkeyModifiers modifiers;
    };
    // Slot 0 is switched on if it was off, and an empty key brings back tab with option whatever
    // the modifiers were; space with no modifiers stays as stored.
    const std::vector<Case> cases = {
        {slot("peek-0", false, "tab", 2), "tab", HotkeyModifiers::option()},
        {slot("peek-0", true, "", 8), "tab", HotkeyModifiers::option()},
        {slot("peek-0", true, "space", 0), "space", HotkeyModifiers()},
    };
    for (const auto &c : cases) {
        // One stored slot has to become nine, while the negative threshold passes through
        // untouched.
        storeJson(QJsonObject{{"shortcuts", QJsonArray{c.slot0}}, {"compactThreshold", -4}});
        const auto p = WindowPeekPreferences::load(store);
        ASSERT_EQ(p.shortcuts.size(), 9u);
        EXPECT_TRUE(p.shortcuts[0].enabled);
        EXPECT_EQ(p.shortcuts[0].keyEquivalent, c.key);
        EXPECT_EQ(p.shortcuts[0].modifiers, c.modifiers);
        EXPECT_EQ(p.compactThreshold, -4);
    }
}

TEST_F(PreferencesStore, SaveNormalisesACopyOnly)
{
    WindowPeekPreferences p;
    // Two slots and the field that save turns off give it something to correct; the caller's
    // object must keep both as they are.
    p.shortcuts.resize(2);
    p.dockPeekEnabled = true;
    const WindowPeekPreferences before = p;
    WindowPeekPreferences::save(p, store);
    EXPECT_EQ(p, before);
    const QJsonObject o = stored();
    EXPECT_EQ(o.value("shortcuts").toArray().size(), 9);
    EXPECT_FALSE(o.value("dockPeekEnabled").toBool(true));
}

TEST(SwitcherModel, EntriesTitlesAndEnumerations)
{
    WindowPeekEntry e;
    e.ownerName = " Files ";
    // A title made of white space counts as none, and the owner's name then steps in with its
    // spaces intact; a real title is trimmed.
    for (const char *blank : {"", "   ", "\n\t "}) {
        e.title = blank;
        EXPECT_EQ(e.displayTitle(), " Files ");
    }
    e.title = "  Report  ";
    EXPECT_EQ(e.displayTitle(), "Report");
    EXPECT_EQ(WindowPeekEntry::makeID(412, 3187), "412-3187");

    WindowPeekEntry other = e;
    // Equality looks beyond the id: the same window with a changed state is a different value, so
    // an update can be noticed by comparing.
    other.isOnActiveSpace = !e.isOnActiveSpace;
    EXPECT_NE(other, e);
    EXPECT_EQ(other.id, e.id);
    other = e;
    // An optional holding a null string is not the same as an empty optional.
    other.bundleID = QString();
    EXPECT_NE(other, e);

    EXPECT_FALSE(windowPeekFromRawValue<WindowPeekStyle>("Thumbnails").has_value());
    EXPECT_EQ(windowPeekFromRawValue<WindowPeekStyle>("thumbnails"), WindowPeekStyle::thumbnails);
    // Each listed value has to survive the way to its raw name and back, so a new value needs both
    // directions.
    for (auto s : allWindowPeekScopes()) EXPECT_EQ(windowPeekFromRawValue<WindowPeekScope>(rawValue(s)), s);
    for (auto s : allWindowPeekSwipeActions()) EXPECT_EQ(windowPeekFromRawValue<WindowPeekSwipeAction>(rawValue(s)), s);
    for (auto s : allWindowPeekNavDirections()) EXPECT_EQ(windowPeekFromRawValue<WindowPeekNavDirection>(rawValue(s)), s);
    EXPECT_EQ(windowPeekFromRawValue<WindowPeekMode>("arrange"), WindowPeekMode::arrange);

    WindowPeekShortcut a = WindowPeekShortcut::emptySlot(2), b = a;
    EXPECT_EQ(a, b);
    // An override naming the style that is the default anyway still differs from having no
    // override.
    b.styleOverride = WindowPeekStyle::thumbnails;
    EXPECT_NE(a, b);
}
