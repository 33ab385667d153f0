/*
 * Checks the hotkey bindings as a complete set: the default table, its stored form, the merging of
 * saved or preset bindings with it, and the search for conflicts. Lists from any of these sources
 * end up in a HotkeyRegistry or go directly to HotkeyConflict, which compares bindings with each
 * other and with a catalogue of desktop shortcuts. Order is part of what is tested, because
 * looking up an action returns its first binding. The tests that store data use a settings file in
 * a temporary directory of their own.
 */
#include "hotkeys/HotkeyConflict.h"
#include "hotkeys/HotkeyPreset.h"
#include "hotkeys/HotkeyRegistry.h"
#include "hotkeys/WellKnownShortcuts.h"
#include "platform/SettingsStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

// For bindings whose id differs from the action's text, as a user's additional binding has. The
// mods are raw bits: Ctrl 1, Alt 2, Shift 4, Super 8.
HotkeyBinding bind(const char *id, HotkeyAction action, const char *key, int mods)
{
    return HotkeyBinding{QString::fromLatin1(id), action, QString::fromLatin1(key), HotkeyModifiers(mods)};
}

// Gives the binding the id its default has, so upserting it replaces that default instead of
// adding a row.
HotkeyBinding bind(HotkeyAction action, const char *key, int mods)
{
    return HotkeyBinding{hotkeyaction::rawValue(action), action, QString::fromLatin1(key), HotkeyModifiers(mods)};
}

class HotkeyStore : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Has to stay above store: members are initialised in order of declaration and store takes its
    // path from dir. Destruction runs the other way, so the directory is removed last.
    QTemporaryDir dir;
    SettingsStore store{dir.filePath("vellumark.conf")};
};

}  // namespace

TEST(HotkeyRegistry, DefaultTable)
{
    const auto &d = HotkeyRegistry::defaultBindings();
    // The checks below index up to 41, so a shorter table must stop the test here.
    ASSERT_EQ(d.size(), 42);
    // 42 rows holding 42 different actions means that each action appears exactly once.
    std::set<HotkeyAction> actions;
    for (const HotkeyBinding &b : d) {
        // The id is what a stored binding is matched by, so it has to equal the action's text for
        // a saved change to find its default.
        EXPECT_EQ(b.id, hotkeyaction::rawValue(b.action));
        actions.insert(b.action);
    }
    EXPECT_EQ(actions.size(), 42u);
    // The order is the actions' order except the switcher right after the palette.
    EXPECT_EQ(d[19].action, HotkeyAction::snapOpenPalette);
    // openWindowPeek is the last of the actions but stands at index 20 here, which moves the snap
    // actions after the palette down by one place.
    EXPECT_EQ(d[20], bind(HotkeyAction::openWindowPeek, "tab", 2));
    EXPECT_EQ(d[21].action, HotkeyAction::snapTopLeft);
    // An empty key with no modifiers is how an action without a hotkey is represented.
    EXPECT_EQ(d[6], bind(HotkeyAction::capturePreviousArea, "", 0));
    EXPECT_EQ(d[36], bind(HotkeyAction::snapUnstash, "s", 15));
    EXPECT_EQ(d[41], bind(HotkeyAction::snapRightTwoThirds, "t", 11));
    // The switcher's Alt+Tab is in the catalogue too, but is listed as taken on purpose by that
    // action and so does not count.
    EXPECT_TRUE(HotkeyConflict::detectAll(d).isEmpty());
    EXPECT_TRUE(HotkeyRegistry::duplicateBindingIDs(d).isEmpty());
}

TEST_F(HotkeyStore, SavedRecordIsThePlainJson)
{
    HotkeyRegistry().save(store);
    const auto data = store.data(HotkeyRegistry::storageKey);
    ASSERT_TRUE(data);
    const QJsonDocument doc = QJsonDocument::fromJson(*data);
    ASSERT_TRUE(doc.isObject());
    EXPECT_EQ(doc.object().keys(), QStringList{"bindings"});
    const QJsonArray list = doc.object().value("bindings").toArray();
    // All 42 bindings are written, including those that equal their defaults.
    ASSERT_EQ(list.size(), 42);
    // Compared as objects, so the order of the fields in the literal does not matter.
    EXPECT_EQ(list[0].toObject(), QJsonDocument::fromJson(
                                      R"({"id":"captureArea","action":"captureArea","keyEquivalent":"1","modifiers":12})")
                                      .object());
    EXPECT_FALSE(data->contains('\n'));  // no pretty printing
    EXPECT_EQ(HotkeyRegistry::load(store), HotkeyRegistry());
}

TEST_F(HotkeyStore, LoadingMergesOverTheDefaults)
{
    // Absent: the defaults.
    EXPECT_FALSE(HotkeyRegistry::load(store));
    // load tells whether a usable record exists, and loadedOverDefaults turns its absence into the
    // default table.
    EXPECT_EQ(HotkeyRegistry::loadedOverDefaults(store), HotkeyRegistry());

    // One stored binding replaces its default in place; a custom id follows the 42.
    store.setData(HotkeyRegistry::storageKey,
                  R"({"bindings":[{"id":"custom-1","action":"openHistory","keyEquivalent":"y","modifiers":3},
                                  {"id":"captureArea","action":"captureArea","keyEquivalent":"","modifiers":0}]})");
    // The stored order does not decide the result: captureArea comes second in the record yet
    // lands at index 0, the place of its default, and custom-1 goes to the end at 42.
    const HotkeyRegistry merged = HotkeyRegistry::loadedOverDefaults(store);
    ASSERT_EQ(merged.bindings.size(), 43);
    // A stored empty key replaces the default "1" with Shift+Super, so a hotkey the user has
    // cleared stays cleared after loading.
    EXPECT_EQ(merged.bindings[0], bind(HotkeyAction::captureArea, "", 0));
    for (int i = 1; i < 42; ++i) EXPECT_EQ(merged.bindings[i], HotkeyRegistry::defaultBindings()[i]);
    EXPECT_EQ(merged.bindings[42], bind("custom-1", HotkeyAction::openHistory, "y", 3));
    // The default row of the action comes first.
    EXPECT_EQ(merged.binding(HotkeyAction::openHistory), bind(HotkeyAction::openHistory, "h", 11));
}

TEST_F(HotkeyStore, AnUndecodableRecordVoidsTheWholeRecord)
{
    // In the first record the captureArea row is valid by itself and would clear that hotkey.
    // Comparing with the full defaults below shows that it is dropped along with the bad row and
    // not merged alone. The others lack a field, have a wrong type or are not the expected JSON
    // shape.
    const std::vector<const char *> records{
        R"({"bindings":[{"id":"captureArea","action":"captureArea","keyEquivalent":"","modifiers":0},
                        {"id":"q","action":"snapQuarter","keyEquivalent":"q","modifiers":3}]})",
        R"({"bindings":[{"id":"captureArea","action":"captureArea","keyEquivalent":""}]})",
        R"({"bindings":[{"id":"captureArea","action":"captureArea","keyEquivalent":"","modifiers":"0"}]})",
        R"({"bindings":{"id":"captureArea"}})",
        R"({"other":[]})",
        R"([])",
        "not json",
    };
    for (const char *r : records) {
        store.setData(HotkeyRegistry::storageKey, r);
        EXPECT_FALSE(HotkeyRegistry::load(store)) << r;
        EXPECT_EQ(HotkeyRegistry::loadedOverDefaults(store), HotkeyRegistry()) << r;
        // The unreadable data stays until the next save replaces it.
        EXPECT_EQ(store.data(HotkeyRegistry::storageKey), QByteArray(r));
    }
    // An empty list decodes: nothing to merge.
    store.setData(HotkeyRegistry::storageKey, R"({"bindings":[]})");
    ASSERT_TRUE(HotkeyRegistry::load(store));
    // load returns the stored list as it is, here empty; the defaults are added only by
    // loadedOverDefaults.
    EXPECT_TRUE(HotkeyRegistry::load(store)->bindings.isEmpty());
}

TEST(HotkeyRegistry, UpsertLookupAndSnapText)
{
    // A default-constructed registry already holds the 42 default bindings.
    HotkeyRegistry r;
    // Matched by id, the binding is replaced in place: the size stays 42 and the row stays at
    // index 7.
    r.upsert(bind(HotkeyAction::snapLeftHalf, "", 0));
    EXPECT_EQ(r.bindings.size(), 42);
    EXPECT_EQ(r.bindings[7], bind(HotkeyAction::snapLeftHalf, "", 0));
    // A known action without a key gives "None", which differs from the missing value given for an
    // unknown name.
    EXPECT_EQ(r.displayStringForSnapAction("leftHalf"), "None");
    // The action is already present, but the id is new, so the binding is appended and both
    // remain.
    r.upsert(bind("custom", HotkeyAction::snapLeftHalf, "l", 3));
    EXPECT_EQ(r.bindings.size(), 43);
    EXPECT_EQ(r.bindings.last().id, "custom");

    const HotkeyRegistry d;
    // The lookup takes the name of the window action ("leftHalf") and not that of the hotkey
    // action. The default has modifiers 11, so Ctrl, Alt and Super come out.
    EXPECT_EQ(d.displayStringForSnapAction("leftHalf"), QString::fromUtf8("Ctrl+Alt+Super+←"));
    EXPECT_EQ(d.displayStringForSnapAction("grid3x3Center"), "Ctrl+Alt+N");
    EXPECT_EQ(d.displayStringForSnapAction("firstFourth"), std::nullopt);
    // Actions such as captureArea have an empty window action name, so an empty text must not
    // match one of them and return its hotkey.
    EXPECT_EQ(d.displayStringForSnapAction(""), std::nullopt);
    EXPECT_EQ(d.binding(HotkeyAction::recordToggle), bind(HotkeyAction::recordToggle, "r", 13));
}

TEST(HotkeyPreset, BindingLists)
{
    EXPECT_EQ(hotkeypreset::bindings(HotkeyPreset::vellumarkDefault), HotkeyRegistry::defaultBindings());
    EXPECT_EQ(hotkeypreset::title(HotkeyPreset::spectacle), "Spectacle-compatible");
    EXPECT_EQ(hotkeypreset::title(HotkeyPreset::windowsLike), "Windows-like arrows");
    EXPECT_EQ(hotkeypreset::title(HotkeyPreset::vellumarkDefault), "Vellumark Default");
    EXPECT_EQ(hotkeypreset::accessibilityIdentifier(HotkeyPreset::windowsLike), "hotkeyPreset-windowsLike");

    using A = HotkeyAction;
    // Both of the other presets begin with these six bindings, so their own snap keys start at
    // index 6.
    const QList<HotkeyBinding> head{
        bind(A::captureArea, "1", 12),  bind(A::captureWindow, "2", 12), bind(A::captureFullscreen, "7", 12),
        bind(A::recordToggle, "r", 13), bind(A::openHistory, "h", 11),   bind(A::allInOne, "a", 11)};

    const QList<HotkeyBinding> spectacle = hotkeypreset::bindings(HotkeyPreset::spectacle);
    ASSERT_EQ(spectacle.size(), 42);
    EXPECT_EQ(spectacle.mid(0, 6), head);
    // Nine snap bindings follow at 6 to 14. The 27 remaining actions are filled in from the
    // defaults after them.
    EXPECT_EQ(spectacle.mid(6, 9),
              (QList<HotkeyBinding>{bind(A::snapLeftHalf, "left", 11), bind(A::snapRightHalf, "right", 11),
                                    bind(A::snapTopHalf, "up", 11), bind(A::snapBottomHalf, "down", 11),
                                    bind(A::snapMaximize, "f", 11), bind(A::snapCenter, "c", 3),
                                    bind(A::snapRestore, "z", 3), bind(A::snapNextDisplay, "n", 11),
                                    bind(A::snapPreviousDisplay, "p", 11)}));
    // 15 is 6 + 9, the first row that comes from the defaults.
    EXPECT_EQ(spectacle[15], bind(A::capturePreviousArea, "", 0));
    EXPECT_EQ(spectacle[16], bind(A::snapCycleLeft, "[", 3));
    // Its default Ctrl+Alt+Super+F went to snapMaximize: left unassigned.
    int emptied = 0;
    for (const HotkeyBinding &b : spectacle) {
        if (b.action == A::snapCenterThird) {
            EXPECT_EQ(b, bind(A::snapCenterThird, "", 0));
        }
        if (!b.isAssigned()) ++emptied;
    }
    // Counting the whole list shows that no further default lost its key to the preset.
    EXPECT_EQ(emptied, 2);  // capturePreviousArea and snapCenterThird
    EXPECT_TRUE(HotkeyConflict::detectAll(spectacle).isEmpty());

    const QList<HotkeyBinding> windows = hotkeypreset::bindings(HotkeyPreset::windowsLike);
    ASSERT_EQ(windows.size(), 42);
    EXPECT_EQ(windows.mid(0, 6), head);
    // Seven bindings at 6 to 12. Next and previous display use 14, which is Alt+Shift+Super, so
    // they do not collide with the left and right halves on 11.
    EXPECT_EQ(windows.mid(6, 7),
              (QList<HotkeyBinding>{bind(A::snapLeftHalf, "left", 11), bind(A::snapRightHalf, "right", 11),
                                    bind(A::snapMaximize, "up", 11), bind(A::snapBottomHalf, "down", 11),
                                    bind(A::snapNextDisplay, "right", 14), bind(A::snapPreviousDisplay, "left", 14),
                                    bind(A::snapTopHalf, "up", 15)}));
    // Up maximises; the top half keeps a key of its own beside it, and
    // every other action keeps its default.
    for (const HotkeyBinding &b : windows.mid(13))
        if (b.action != A::capturePreviousArea) {
            // capturePreviousArea is left out because its default has no key. Any other empty row
            // would mean that the preset had taken that action's combination.
            EXPECT_TRUE(b.isAssigned()) << b.id.toStdString();
        }
}

TEST(HotkeyPreset, EveryPresetIsFreeOfConflictsAsTheDefaultsAre)
{
    for (HotkeyPreset preset : hotkeypreset::allCases()) {
        SCOPED_TRACE(hotkeypreset::rawValue(preset).toStdString());
        // All messages of a preset are gathered before the check, so one failure shows every
        // conflict at once.
        QStringList found;
        for (const HotkeyConflict &c : HotkeyConflict::detectAll(hotkeypreset::bindings(preset)))
            found << c.bindingID + ": " + c.message();
        EXPECT_TRUE(found.isEmpty()) << found.join("\n").toStdString();
    }
}

TEST(HotkeyRegistry, CompletingWithDefaults)
{
    using A = HotkeyAction;
    // A default whose combination is taken, even by one appended before it,
    // comes unassigned; each action appears once.
    const QList<HotkeyBinding> given{bind("mine", A::openHistory, "LEFT", 3), bind(A::snapLeftHalf, "x", 3),
                                     bind(A::snapLeftHalf, "y", 3)};
    // The three given rows stay first and unchanged, even though two of them are for snapLeftHalf.
    const QList<HotkeyBinding> done = HotkeyRegistry::completedWithDefaults(given);
    EXPECT_EQ(done.mid(0, 3), given);
    // The three rows cover two actions, openHistory and snapLeftHalf, so 42 - 2 = 40 defaults are
    // added.
    EXPECT_EQ(done.size(), 3 + 40);
    const HotkeyRegistry r{done};
    EXPECT_EQ(r.binding(A::snapPreviousDisplay), bind(A::snapPreviousDisplay, "p", 11));
    EXPECT_EQ(r.binding(A::snapFillLeft), bind(A::snapFillLeft, "left", 15));
    // snapLeftHalf came from the list; nothing of the defaults cleared except
    // what collided.
    EXPECT_EQ(r.binding(A::captureArea), bind(A::captureArea, "1", 12));

    // Shift+Super+2 is the default of captureWindow. With captureArea on it, captureWindow is
    // added with an empty key and modifiers 0, which keeps the action in the list without a
    // duplicate.
    const QList<HotkeyBinding> clash{bind(A::captureArea, "2", 12)};
    const HotkeyRegistry c{HotkeyRegistry::completedWithDefaults(clash)};
    EXPECT_EQ(c.binding(A::captureWindow), bind(A::captureWindow, "", 0));
}

TEST(HotkeyConflict, DuplicatesAndTheSystemCatalogue)
{
    using A = HotkeyAction;
    // Puts the binding's id before each message, so a comparison checks the owner, the text and
    // the order together.
    const auto messages = [](const QList<HotkeyConflict> &list) {
        QStringList out;
        for (const auto &c : list) out << c.bindingID + ": " + c.message();
        return out;
    };

    HotkeyRegistry r;
    // Moves snapFillLeft from its default modifiers 15 to 11, where snapLeftHalf already has the
    // left arrow.
    r.upsert(bind(A::snapFillLeft, "left", 11));
    // detectAll also reports hits in the desktop catalogue. Dropping those keeps the expectation
    // about clashes between bindings.
    const auto duplicatesOnly = [](const QList<HotkeyConflict> &list) {
        QList<HotkeyConflict> out;
        for (const auto &c : list)
            if (c.kind == HotkeyConflict::Kind::duplicate) out << c;
        return out;
    };
    // Both sides of a clash report it, each naming the other, in the order of the list.
    EXPECT_EQ(messages(duplicatesOnly(HotkeyConflict::detectAll(r.bindings))),
              (QStringList{"snapLeftHalf: Also assigned to Snap Fill Left",
                           "snapFillLeft: Also assigned to Snap Left Half"}));
    EXPECT_EQ(HotkeyRegistry::duplicateBindingIDs(r.bindings), (QSet<QString>{"snapLeftHalf", "snapFillLeft"}));

    // Three on one combination: each names the first of the other two.
    QList<HotkeyBinding> three{bind(A::snapCenter, "m", 3), bind(A::snapCycleMaximize, "m", 3),
                               bind(A::snapMaximize, "M", 3)};
    // Each binding reports one duplicate and not two. The third is found through "M", so the case
    // of a key does not matter.
    EXPECT_EQ(messages(HotkeyConflict::detectAll(three)),
              (QStringList{"snapCenter: Also assigned to Snap Cycle Maximize",
                           "snapCycleMaximize: Also assigned to Snap Center",
                           "snapMaximize: Also assigned to Snap Center"}));

    r = HotkeyRegistry();
    r.upsert(bind(A::captureArea, "l", 8));
    // The list passed in contains the tested binding itself, which must not be reported as its own
    // duplicate. The only result is the catalogue entry for Super+L.
    EXPECT_EQ(messages(HotkeyConflict::detect(*r.binding(A::captureArea), r.bindings)),
              QStringList{"captureArea: Conflicts with Lock screen (GNOME, KDE Plasma)"});

    // Duplicate first, then the catalogue.
    const QList<HotkeyBinding> quit{bind(A::openHistory, "q", 1), bind(A::allInOne, "Q", 1)};
    const auto c = HotkeyConflict::detect(quit[0], quit);
    // Indexed below, so a wrong count has to end the test.
    ASSERT_EQ(c.size(), 2);
    EXPECT_EQ(c[0].kind, HotkeyConflict::Kind::duplicate);
    EXPECT_EQ(c[0].message(), "Also assigned to All-in-One Capture");
    EXPECT_EQ(c[1].message(), "Conflicts with Quit");
    // An id is built from the binding's id, a mark for the kind and the title of what it clashes
    // with, so the two conflicts of one binding have different ids.
    EXPECT_EQ(c[0].id(), "openHistory-dup-All-in-One Capture");
    EXPECT_EQ(c[1].id(), "openHistory-sys-Quit");

    struct Lookup {
        const char *key;
        int modifiers;
        // No value means that the lookup should find nothing to report.
        std::optional<QString> title;
    };
    for (const Lookup &l : std::vector<Lookup>{
             {"Tab", 2, std::nullopt},  // the switcher's own default
             {"tab", 6, "Switch windows backwards (Alt+Shift+Tab)"},
             {"Q", 1, "Quit"},
             {"l", 3, "Lock screen (Xfce, Cinnamon)"},
             {"l", 11, std::nullopt},  // equal modifiers only, never a superset
             {"print", 0, "Take a screenshot (GNOME, KDE Plasma, Xfce)"},
             {"", 8, std::nullopt},
         })
        EXPECT_EQ(HotkeyConflict::systemShortcutTitle(l.key, HotkeyModifiers(l.modifiers)), l.title) << l.key << l.modifiers;

    // Unassigned bindings never conflict, not even with each other.
    const QList<HotkeyBinding> empty{bind(A::captureArea, "", 8), bind(A::captureWindow, "", 8)};
    EXPECT_TRUE(HotkeyConflict::detectAll(empty).isEmpty());
    EXPECT_TRUE(HotkeyRegistry::duplicateBindingIDs(empty).isEmpty());
}

TEST(HotkeyConflict, NoDefaultTakesAWellKnownDesktopShortcut)
{
    // Every default against every catalogue entry: only the switcher's
    // Alt+Tab may stand on one, the key it exists to take.
    for (const HotkeyBinding &b : HotkeyRegistry::defaultBindings()) {
        // A binding with no key takes no shortcut, so there is nothing to compare.
        if (!b.isAssigned()) continue;
        for (const WellKnownShortcut &s : wellKnownShortcuts()) {
            // The binding's key is first put into the catalogue's spelling. The modifiers have to
            // be equal, so an entry on Ctrl+Alt does not match a default on Ctrl+Alt+Super.
            if (s.key != catalogueKeyName(b.keyEquivalent) || s.modifiers != b.modifiers) continue;
            // Reached only when a default stands on a catalogue entry. An entry that names no
            // action, or another one, fails the comparison.
            EXPECT_EQ(s.takenOnPurposeBy, std::optional<HotkeyAction>(b.action))
                << b.id.toStdString() << " takes " << s.title.toStdString();
        }
        // Asks the same through the public lookup. Passing the action excuses an entry meant for
        // it, so Alt+Tab gives nothing for the switcher.
        EXPECT_EQ(HotkeyConflict::systemShortcutTitle(b.keyEquivalent, b.modifiers, b.action), std::nullopt)
            << b.id.toStdString();
    }
}

TEST(HotkeyConflict, TheCatalogueHoldsTheDesktopsWellKnownKeys)
{
    using A = HotkeyAction;
    struct Known {
        const char *key;
        int modifiers;
        // Only the start is compared, since a title may go on with the desktops in brackets, as in
        // "Lock screen (GNOME, KDE Plasma)".
        const char *startsWith;
    };
    // Among them every chord the defaults used to take.
    for (const Known &k : std::vector<Known>{
             {"t", 3, "Launch terminal"},
             {"left", 3, "Switch to the workspace on the left"},
             {"right", 3, "Switch to the workspace on the right"},
             {"up", 3, "Switch to the workspace above"},
             {"down", 3, "Switch to the workspace below"},
             {"left", 7, "Move the window to the workspace on the left"},
             {"right", 7, "Move the window to the workspace on the right"},
             {"delete", 3, "Kill the X server"},
             {"d", 3, "Show the desktop"},
             {"f", 3, "File manager"},
             {"forwarddelete", 3, "Log out"},
             {"l", 3, "Lock screen"},
             {"l", 8, "Lock screen"},
             {"print", 0, "Take a screenshot"},
             {"print", 2, "Screenshot of a window"},
             {"print", 4, "Screenshot of the screen"},
             {"print", 1, "Screenshot to the clipboard"},
             {"s", 12, "Screenshot of an area"},
             {"super", 0, "Activities overview"},
             {"f2", 2, "Run a command"},
             {"space", 2, "Window menu"},
             {"f4", 2, "Close window"},
             {"f10", 2, "Maximize window"},
             {"f9", 2, "Minimize window"},
             {"d", 8, "Show the desktop"},
             {"f1", 3, "Switch to virtual console 1"},
             {"f12", 3, "Switch to virtual console 12"},
             {"left", 9, "Switch one desktop to the left"},
             {"e", 8, "File manager"},
         }) {
        const auto title = HotkeyConflict::systemShortcutTitle(k.key, HotkeyModifiers(k.modifiers));
        // Has to stop the test if there is no entry, because the next line dereferences the title.
        ASSERT_TRUE(title.has_value()) << k.key << " " << k.modifiers;
        EXPECT_TRUE(title->startsWith(QString::fromLatin1(k.startsWith))) << title->toStdString();
    }

    // Alt+Tab is listed; only the switcher may take it.
    const auto switching = std::find_if(wellKnownShortcuts().begin(), wellKnownShortcuts().end(),
                                        [](const WellKnownShortcut &s) { return s.key == "tab" && s.modifiers.rawValue == 2; });
    ASSERT_NE(switching, wellKnownShortcuts().end());
    EXPECT_EQ(switching->takenOnPurposeBy, A::openWindowPeek);
    // The switcher is left without a key, so captureArea has no duplicate and the single conflict
    // can only come from the catalogue.
    const QList<HotkeyBinding> onAltTab{bind(A::captureArea, "tab", 2), bind(A::openWindowPeek, "", 0)};
    const auto c = HotkeyConflict::detect(onAltTab[0], onAltTab);
    ASSERT_EQ(c.size(), 1);
    EXPECT_EQ(c[0].message(), "Conflicts with " + switching->title);
    // The same Alt+Tab entry causes no conflict in the defaults, where openWindowPeek holds it.
    EXPECT_TRUE(HotkeyConflict::detectAll(HotkeyRegistry::defaultBindings()).isEmpty());

    // The recorder stores the space bar as " ": it still meets Super+Space.
    EXPECT_EQ(HotkeyConflict::systemShortcutTitle(" ", HotkeyModifiers(8)), "Switch keyboard layout (GNOME)");
}
