/*
 * Checks how a save folder is chosen, stored and asked for, and how the last capture area is
 * remembered. Preferences and areas go through JSON into a settings store, and the tests compare
 * both the exact stored bytes and the values read back, so a change of key order or escaping shows
 * up. Tables of cases cover damaged records and the fallback from one folder to the next. The last
 * two tests drive real widgets: the first-run sheet, which answers through signals, and the modal
 * folder panel, which a timer has to answer while the call under test is blocked.
 */
#include "capture/LastCaptureArea.h"
#include "capture/SaveFolderChooser.h"
#include "capture/SaveLocationPreferences.h"
#include "capture/SaveLocationSetupView.h"
#include "common/StateWait.h"
#include "platform/SettingsStore.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Gives a test its own settings file in a folder that is deleted afterwards. The order of the two
// members matters: the store's initialiser uses dir, and the store is destroyed before the folder
// is removed.
struct Defaults {
    QTemporaryDir dir;
    SettingsStore store{dir.filePath("vellumark.conf")};
};

// Arguments follow the aggregate's field order: the shared folder, then screenshots, then
// recordings. nullopt means the path was never set, which is not the same as a path that is set.
SaveLocationPreferences prefs(bool same, std::optional<QString> shared, std::optional<QString> shots,
                              std::optional<QString> recs)
{
    return {same, std::move(shared), std::move(shots), std::move(recs)};
}

}  // namespace

TEST(SaveLocations, JsonBytesAndReading)
{
    // An unset path is left out of the JSON instead of being written as null, so a fresh record
    // holds the Boolean alone.
    EXPECT_EQ(SaveLocationPreferences{}.toJson(), R"({"useSameFolderForImagesAndRecordings":true})");
    EXPECT_EQ(prefs(false, "/a", std::nullopt, "/c d").toJson(),
              R"({"useSameFolderForImagesAndRecordings":false,"sharedFolderPath":"\/a","recordingsFolderPath":"\/c d"})");

    struct Case {
        const char *json;
        std::optional<SaveLocationPreferences> expected;
    };
    // Reading is strict about types but lenient about extras: an unknown key is ignored and a null
    // path counts as unset, while a path of the wrong type rejects the whole record, not just that
    // field.
    const std::vector<Case> cases = {
        {R"({"useSameFolderForImagesAndRecordings":false,"screenshotsFolderPath":"\/s"})", prefs(false, std::nullopt, "/s", std::nullopt)},
        {R"({"sharedFolderPath":"\/s","useSameFolderForImagesAndRecordings":true,"other":1})", prefs(true, "/s", std::nullopt, std::nullopt)},
        {R"({"useSameFolderForImagesAndRecordings":true,"sharedFolderPath":null})", SaveLocationPreferences{}},
        {R"({"sharedFolderPath":"\/s"})", std::nullopt},                                  // the Boolean is required
        {R"({"useSameFolderForImagesAndRecordings":"yes"})", std::nullopt},
        {R"({"useSameFolderForImagesAndRecordings":true,"sharedFolderPath":3})", std::nullopt},
        {"garbage", std::nullopt},
    };
    for (const Case &c : cases) EXPECT_EQ(SaveLocationPreferences::fromJson(c.json), c.expected) << c.json;

    Defaults d;
    EXPECT_EQ(SaveLocationPreferences::load(d.store), SaveLocationPreferences{});  // nothing stored
    // This is valid JSON that names a folder but lacks the required Boolean. load must fall back
    // to the defaults as a whole and not salvage the path.
    d.store.setData(kSaveLocationsKey, R"({"sharedFolderPath":"\/named\/but\/broken"})");
    EXPECT_EQ(SaveLocationPreferences::load(d.store), SaveLocationPreferences{});
    const auto chosen = prefs(false, "/x", "/y", "/z");
    SaveLocationPreferences::save(chosen, d.store);
    EXPECT_EQ(*d.store.data(kSaveLocationsKey), chosen.toJson());
    EXPECT_EQ(SaveLocationPreferences::load(d.store), chosen);
}

TEST(SaveLocations, FolderForEachKind)
{
    const QString def = QStringLiteral("/home/u/Pictures/Vellumark");
    QTemporaryDir tmp;
    // The path must belong to an existing plain file, because the cases below expect folderURL to
    // look at the disk and turn it down.
    const QString file = tmp.filePath("not-a-folder");
    QFile blocker(file);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    struct Case {
        const char *what;
        SaveLocationPreferences p;
        QString screenshots, recordings;
    };
    // With one folder for both kinds the order is shared, then default, and the separate paths are
    // ignored even when set. With separate folders it is the kind's own path, then shared, then
    // default. So {false, "/s", "shots", "/y"} gives /s for screenshots, since "shots" is
    // relative, and /y for recordings. A trailing slash is dropped: "/x/" comes back as "/x".
    const std::vector<Case> cases = {
        {"nothing stored", {}, def, def},
        {"shared", prefs(true, "/s", "/x", "/y"), "/s", "/s"},
        {"shared but empty", prefs(true, "", std::nullopt, std::nullopt), def, def},
        {"separate with own folders", prefs(false, "/s", "/x/", "/y"), "/x", "/y"},
        {"separate, only shared", prefs(false, "/s", std::nullopt, std::nullopt), "/s", "/s"},
        {"separate, empty screenshots path", prefs(false, "/s", "", "/y"), "/s", "/y"},
        {"separate, nothing", prefs(false, std::nullopt, std::nullopt, std::nullopt), def, def},
        // Only absolute paths that are not files are adopted.
        {"shared, relative", prefs(true, "Pictures/Shots", std::nullopt, std::nullopt), def, def},
        {"separate, relative screenshots", prefs(false, "/s", "shots", "/y"), "/s", "/y"},
        {"shared, a file", prefs(true, file, std::nullopt, std::nullopt), def, def},
        {"separate, a file for recordings", prefs(false, std::nullopt, "/x", file), "/x", def},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.p.folderURL(CaptureKind::screenshot, def), c.screenshots) << c.what;
        EXPECT_EQ(c.p.folderURL(CaptureKind::recording, def), c.recordings) << c.what;
    }
}

TEST(SaveLocations, SeparateFoldersStartFromTheCurrentOne)
{
    // Switching to separate folders fills just the paths that are unset, from the shared folder if
    // there is one and otherwise from the default passed in. The shared path itself stays as it
    // was.
    SaveLocationPreferences nothing;
    nothing.useSeparateFolders("/def");
    EXPECT_EQ(nothing, prefs(false, std::nullopt, "/def", "/def"));
    // Recordings already have /r, so that is kept; screenshots have nothing and take /s. The
    // default /def is not used.
    SaveLocationPreferences shared = prefs(true, "/s", std::nullopt, "/r");
    shared.useSeparateFolders("/def");
    EXPECT_EQ(shared, prefs(false, "/s", "/s", "/r"));
    SaveLocationPreferences emptyShared = prefs(true, "", std::nullopt, std::nullopt);
    emptyShared.useSeparateFolders("/def");
    EXPECT_EQ(emptyShared, prefs(false, "", "", ""));
}

TEST(SaveLocations, FirstRunQuestionIsAskedOnce)
{
    Defaults d;
    // Asking with nothing chosen must not write the flag, or a user who quits before answering
    // would not be asked again.
    EXPECT_TRUE(SaveLocationPreferences::needsSetup({}, d.store));
    EXPECT_FALSE(d.store.contains(kDidConfirmSaveLocationKey));
    // A record that already names a folder counts as answered.
    EXPECT_FALSE(SaveLocationPreferences::needsSetup(prefs(true, std::nullopt, std::nullopt, "/r"), d.store));
    // needsSetup has a side effect here: finding a named folder stores the confirmation. That is
    // why the next call, with empty preferences, returns false, and why the order of these checks
    // matters.
    EXPECT_TRUE(d.store.boolValue(kDidConfirmSaveLocationKey));
    EXPECT_FALSE(SaveLocationPreferences::needsSetup({}, d.store));
}

TEST(SaveLocations, AbbreviatedPaths)
{
    // The home folder has to match whole path components. "/home/user2/x" starts with the text
    // "/home/u" but lies outside it, so it is shown in full.
    const std::vector<std::tuple<QString, QString, QString>> cases = {
        {"/home/u/Pictures/Vellumark", "/home/u", "~/Pictures/Vellumark"},
        {"/home/u/Pictures/Vellumark", "/home/u/", "~/Pictures/Vellumark"},
        {"/home/u", "/home/u", "~"},
        {"/home/user2/x", "/home/u", "/home/user2/x"},
        {"/media/disk", "/home/u", "/media/disk"},
        {"/home/u/x", "", "/home/u/x"},
    };
    for (const auto &[folder, home, shown] : cases)
        EXPECT_EQ(abbreviatedFolderPath(folder, home), shown) << folder.toStdString();
}

TEST(LastArea, StoredOnlyWhenLargeEnough)
{
    Defaults d;
    EXPECT_FALSE(LastCaptureArea::load(d.store));
    // Fields are x, y, width, height, displayID and scale, the same order as the JSON keys.
    const LastCaptureArea area{100, 50, 300, 200, 2, 2};
    LastCaptureArea::save(area, d.store);
    EXPECT_EQ(*d.store.data(kLastCaptureAreaKey), R"({"x":100,"y":50,"width":300,"height":200,"displayID":2,"scale":2})");
    EXPECT_EQ(LastCaptureArea::load(d.store), area);

    // Each of these fails one test: width 3, height 3.99, a width that is not a number, an
    // infinite scale. A refused save leaves the earlier record in place, so load still returns
    // area.
    const std::vector<LastCaptureArea> ignored = {
        {0, 0, 3, 100, 1, 1}, {0, 0, 100, 3.99, 1, 1}, {0, 0, NAN, 100, 1, 1}, {0, 0, 100, 100, 1, INFINITY}};
    for (const LastCaptureArea &a : ignored) {
        LastCaptureArea::save(a, d.store);
        EXPECT_EQ(LastCaptureArea::load(d.store), area) << a.width << "x" << a.height;
    }
    // The size test is on the standardised rectangle; the values are kept as given.
    const LastCaptureArea flipped{400, 300, -120.5, -4, 7, 1.5};
    // Height -4 counts as 4 and passes where 3.99 failed above, so the limit is above 3.99 and no
    // more than 4. Reading back gives -4 and -120.5 with their signs.
    LastCaptureArea::save(flipped, d.store);
    EXPECT_EQ(LastCaptureArea::load(d.store), flipped);
}

TEST(LastArea, ReadsOnlyWholeRecords)
{
    // 4294967295 is the largest unsigned 32-bit number and must survive. -1 and 2.5 are refused
    // instead of being wrapped or truncated, and a number written as a string is not converted.
    const std::vector<std::pair<const char *, bool>> cases = {
        {R"({"x":1,"y":2,"width":30,"height":40,"displayID":4294967295,"scale":1})", true},
        {R"({"x":1,"y":2,"width":30,"height":40,"displayID":2})", false},  // no scale
        {R"({"x":1,"y":2,"width":30,"height":40,"displayID":-1,"scale":1})", false},
        {R"({"x":1,"y":2,"width":30,"height":40,"displayID":2.5,"scale":1})", false},
        {R"({"x":"1","y":2,"width":30,"height":40,"displayID":2,"scale":1})", false},
        {"[]", false},
    };
    for (const auto &[json, ok] : cases) EXPECT_EQ(LastCaptureArea::fromJson(json).has_value(), ok) << json;
}

TEST(SaveLocationSheet, ShowsTheDefaultFolderAndReturnAccepts)
{
    // The home folder is passed in, so the shortened label doesn't depend on the account running
    // the test.
    SaveLocationSetupView sheet(QStringLiteral("/home/u/Pictures/Vellumark"), QStringLiteral("/home/u"));
    EXPECT_EQ(sheet.objectName(), "saveLocationSetupSheet");
    auto *path = sheet.findChild<QLabel *>("saveLocationSetupDefaultPath");
    ASSERT_TRUE(path);
    EXPECT_EQ(path->text(), "~/Pictures/Vellumark");
    auto *choose = sheet.findChild<QPushButton *>("saveLocationSetupChoose");
    auto *accept = sheet.findChild<QPushButton *>("saveLocationSetupAccept");
    ASSERT_TRUE(choose && accept);
    EXPECT_EQ(choose->text(), "Choose Folder…");
    EXPECT_EQ(accept->text(), "Use This Folder");

    // The spies are attached before the sheet is shown, so no answer can slip by uncounted.
    QSignalSpy accepted(&sheet, &SaveLocationSetupView::useDefaultFolderRequested);
    QSignalSpy chose(&sheet, &SaveLocationSetupView::chooseFolderRequested);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet, statewait::untilItHolds()));
    QTest::keyClick(&sheet, Qt::Key_Escape);  // Escape answers as Return does
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_TRUE(sheet.isVisible());  // closing is the coordinator's call once an answer worked
    QTest::keyClick(&sheet, Qt::Key_Return);
    // The sheet stays open and usable after an answer, so whoever listens can receive the same
    // signal more than once.
    EXPECT_EQ(accepted.count(), 2);
    EXPECT_EQ(chose.count(), 0);
    QTest::mouseClick(choose, Qt::LeftButton);
    EXPECT_EQ(chose.count(), 1);
    EXPECT_TRUE(sheet.isVisible());  // closing is the coordinator's call once an answer worked
    sheet.dismiss();
    EXPECT_FALSE(sheet.isVisible());
}

TEST(SaveFolderChooser, ReturnsTheFolderOrNothing)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("Captures");
    ASSERT_TRUE(QDir().mkpath(target));
    // Answer the modal panel once it is up: first cancel, then pick the folder.
    const auto answer = [&](bool pick) {
        // chooseSaveFolder blocks in the panel's own event loop, so the answer has to be queued
        // before the call and runs inside that loop. pick is captured by value because answer has
        // returned by then; dir and target outlive the timer.
        QTimer::singleShot(0, [&, pick] {
            auto *panel = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            ASSERT_TRUE(panel);
            EXPECT_EQ(panel->windowTitle(), "Vellumark will save captures here.");
            EXPECT_EQ(panel->labelText(QFileDialog::Accept), "Choose Save Folder");
            if (!pick) return panel->reject();
            panel->setDirectory(dir.path());
            panel->selectFile(target);
            // accept is protected in QFileDialog, so it is called by name through the meta-object.
            QMetaObject::invokeMethod(panel, "accept");
        });
    };
    answer(false);
    EXPECT_FALSE(chooseSaveFolder(QStringLiteral("Choose Save Folder")));
    answer(true);
    const auto chosen = chooseSaveFolder(QStringLiteral("Choose Save Folder"));
    ASSERT_TRUE(chosen);
    // The path comes back cleaned, and the bookmark is that same path as bytes in the file
    // system's encoding.
    EXPECT_EQ(chosen->path, QDir::cleanPath(target));
    EXPECT_EQ(chosen->bookmark, QFile::encodeName(QDir::cleanPath(target)));
}
