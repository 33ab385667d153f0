/*
 * Covers the release notes shown after an update, from the built-in entries through the launch
 * decision to the sheet on screen. The stored last seen version and the running version decide
 * whether an entry is pending; the coordinator holds that entry, the presentation shows it once
 * its content is visible, and acknowledging it stores the version. Deciding and showing must leave
 * the store alone, or notes the user hasn't dismissed would be lost at the next launch.
 */
#include "UpdateTestSupport.h"

#include "updates/ReleaseNotes.h"
#include "updates/UpdateCoordinator.h"
#include "updates/WhatsNewPresentation.h"
#include "updates/WhatsNewSheet.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace updates;

namespace {

class WhatsNewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A settings file in a fresh temporary folder, so each test begins with no version seen
        // and the user's own settings stay untouched.
        store = std::make_unique<SettingsStore>(dir.filePath("vellumark.conf"));
        UpdateDriverOptions options;
        options.defaults = store.get();
        driver = std::make_unique<DirectUpdateDriver>(options);
        coordinator = std::make_unique<UpdateCoordinator>(*driver);
    }

    // The order matters: members are destroyed from last to first, so the coordinator goes before
    // the driver it refers to, the driver before the store, and the store before its folder.
    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<DirectUpdateDriver> driver;
    std::unique_ptr<UpdateCoordinator> coordinator;
};

TEST_F(WhatsNewTest, BuiltInNotesAreTheReleasedOnesInLinuxWords)
{
    const auto &all = ReleaseNotesEntry::all();
    ASSERT_EQ(all.size(), 3u);
    const QStringList versions{all[0].version, all[1].version, all[2].version};
    EXPECT_EQ(versions, (QStringList{"1.0.0", "1.0.1", "1.1.0"}));
    EXPECT_EQ(all[0].title, "Vellumark 1.0");
    EXPECT_EQ(all[1].title, "Sharper, safer, faster");
    EXPECT_EQ(all[2].title, "Pin, copy, and fixes from real use");
    EXPECT_EQ(all[0].bullets.size(), 4);
    EXPECT_EQ(all[1].bullets.size(), 5);
    EXPECT_EQ(all[2].bullets.size(), 5);
    EXPECT_EQ(all[0].bullets[3], "Print a capture on any printer through the desktop's print dialog.");
    EXPECT_TRUE(all[2].bullets[3].startsWith("Undo and Redo with Ctrl+Z and Ctrl+Shift+Z"));
    for (const auto &entry : all)
        for (const QString &bullet : entry.bullets)
            for (const char *foreign : {"⌘", "⌥", "⌃", "⇧", "macOS", "Retina", "Accessibility access"})
                EXPECT_FALSE(bullet.contains(QString::fromUtf8(foreign))) << bullet.toStdString();
    EXPECT_FALSE(ReleaseNotesEntry::entry("1.1").has_value()) << "versions match as whole texts";
    EXPECT_EQ(ReleaseNotesEntry::entry("1.0.1")->title, "Sharper, safer, faster");
}

TEST_F(WhatsNewTest, LaunchDecisionForStoredAndRunningVersions)
{
    struct Case {
        std::optional<QString> stored;
        QString running;
        std::optional<QString> shown;
    };
    // Notes show when the stored version differs from the running one and an entry exists for the
    // running one. From 1.1.0 to 1.2.0 nothing shows, as 1.2.0 has no entry; going back from 1.1.0
    // to 1.0.1 does show, since the versions are compared for difference and not for order.
    const Case cases[] = {
        {std::nullopt, "1.1.0", "1.1.0"}, {"1.1.0", "1.1.0", std::nullopt}, {"1.1.0", "1.2.0", std::nullopt},
        {std::nullopt, "0", std::nullopt}, {"1.0.0", "1.1.0", "1.1.0"},     {"1.1.0", "1.0.1", "1.0.1"},
        {std::nullopt, "1.1", std::nullopt},
    };
    for (const Case &c : cases) {
        if (c.stored) store->setString(kLastSeenVersionKey, *c.stored);
        else store->remove(kLastSeenVersionKey);
        const auto entry = pendingWhatsNewEntry(c.running, *store);
        EXPECT_EQ(entry ? std::optional<QString>(entry->version) : std::nullopt, c.shown)
            << c.stored.value_or("(none)").toStdString() << " → " << c.running.toStdString();
        EXPECT_EQ(store->string(kLastSeenVersionKey), c.stored) << "deciding writes nothing";
    }
}

TEST_F(WhatsNewTest, AcknowledgingStoresTheVersionOnlyWhenOneIsShown)
{
    // With no entry set, acknowledging must not write a version, or notes that were not shown
    // would count as seen.
    coordinator->acknowledgeWhatsNew(*store);
    EXPECT_FALSE(store->contains(kLastSeenVersionKey));
    EXPECT_FALSE(coordinator->whatsNew().has_value());

    coordinator->setWhatsNew(ReleaseNotesEntry::entry("1.1.0"));
    coordinator->acknowledgeWhatsNew(*store);
    EXPECT_EQ(store->string(kLastSeenVersionKey), "1.1.0");
    EXPECT_FALSE(coordinator->whatsNew().has_value());
    EXPECT_FALSE(pendingWhatsNewEntry("1.1.0", *store).has_value()) << "the next launch shows nothing";
}

TEST_F(WhatsNewTest, SheetShowsOnceTheContentIsOnScreenAndContinueAcknowledges)
{
    QWidget window;
    window.resize(800, 600);
    auto *content = new QWidget(&window);
    // A child hidden explicitly stays hidden when its window is shown, so the window can be on
    // screen while the content is not.
    content->hide();
    new WhatsNewPresentation(*coordinator, *store, content);
    coordinator->setWhatsNew(pendingWhatsNewEntry("1.1.0", *store));
    window.show();
    QCoreApplication::processEvents();
    auto sheetOf = [&] { return window.findChild<WhatsNewSheet *>("whatsNewSheet"); };
    // Behind the legal gate: the content is not on screen, so no sheet (a
    // negative wait).
    pumpUntil([] { return false; }, 100);
    // The entry has been pending since before the window was shown, so the hidden content is what
    // holds the sheet back.
    EXPECT_EQ(sheetOf(), nullptr);

    content->show();
    ASSERT_TRUE(pumpUntil([&] { return sheetOf() && sheetOf()->isVisible(); }));
    WhatsNewSheet *sheet = sheetOf();
    EXPECT_EQ(sheet->findChild<QLabel *>("whatsNewTitle")->text(), "Pin, copy, and fixes from real use");
    EXPECT_EQ(sheet->findChildren<QLabel *>("whatsNewBullet").size(), 5);
    EXPECT_EQ(sheet->width(), WhatsNewSheet::kWidth);
    EXPECT_LE(sheet->height(), WhatsNewSheet::kMaxHeight);
    EXPECT_FALSE(store->contains(kLastSeenVersionKey)) << "showing is not acknowledging";

    auto *continueButton = sheet->findChild<QPushButton *>("whatsNewContinueButton");
    ASSERT_NE(continueButton, nullptr);
    EXPECT_TRUE(continueButton->isDefault()) << "Enter presses Continue";
    // The key goes to the sheet and not to the button, so this also tests that Return reaches the
    // default button.
    QTest::keyClick(sheet, Qt::Key_Return);
    // The sheet may be deleted or merely hidden, so it is looked up afresh each time. The earlier
    // pointer must not be used from here on.
    ASSERT_TRUE(pumpUntil([&] { return sheetOf() == nullptr || !sheetOf()->isVisible(); }));
    EXPECT_EQ(store->string(kLastSeenVersionKey), "1.1.0");
    EXPECT_FALSE(coordinator->whatsNew().has_value());

    // Hidden and shown again: nothing more to show (a negative wait).
    content->hide();
    // Showing the content is what brought the sheet up before, so this repeats the trigger with
    // the entry already acknowledged.
    content->show();
    pumpUntil([] { return false; }, 100);
    EXPECT_TRUE(sheetOf() == nullptr || !sheetOf()->isVisible());
}

TEST_F(WhatsNewTest, LongNotesScrollWithinTheHeightLimitShortOnesDoNot)
{
    ReleaseNotesEntry longNotes{"9.9.9", "Long", {}};
    // The sentence has 35 characters, so each bullet has 490 and the five together 2450, enough to
    // need more than the maximum height.
    for (int i = 0; i < 5; ++i) longNotes.bullets << QString("A long change that goes on and on. ").repeated(14);
    ReleaseNotesEntry shortNotes{"9.9.8", "Short", {"One.", "Two.", "Three.", "Four."}};
    WhatsNewSheet tall(longNotes, {}, {});
    WhatsNewSheet small(shortNotes, {}, {});
    // The sheets are not shown in this test, so they are sized explicitly before being asked
    // whether their bullets scroll.
    tall.adjustSize();
    small.adjustSize();
    EXPECT_TRUE(tall.bulletsScroll());
    EXPECT_LE(tall.sizeHint().height(), WhatsNewSheet::kMaxHeight);
    EXPECT_FALSE(small.bulletsScroll());
    EXPECT_LT(small.sizeHint().height(), WhatsNewSheet::kMaxHeight);
}

}  // namespace
