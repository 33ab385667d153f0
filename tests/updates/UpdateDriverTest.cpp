/*
 * Runs update checks and downloads end to end against an HTTPS server on loopback, with scheduled
 * time moved by hand. The usual path is to put a signed release on the server, let the driver
 * check, pass the offered item to a download, and then compare the result with the server's
 * request counts and the files in the download folder. The settings store carries the public key
 * to the driver, so changing that key turns checks on or off. Network replies need the event loop
 * while scheduled steps need the manual clock, so a test has to move both.
 */
#include "UpdateDriverFixture.h"

#include "updates/HttpsFetcher.h"
#include "updates/UpdateCoordinator.h"
#include "updates/UpdatePrompter.h"
#include "updates/UpdateSettingsSection.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>
#include <iostream>

using namespace updates;

namespace {

TEST_F(UpdateDriverTest, UnconfiguredBuildSchedulesNothingConnectsNowhereAndSaysSo)
{
    // An absent key and the placeholder key must behave alike, so both go through the same steps.
    // The key is written before the driver is built, because start() decides from it whether to
    // schedule anything.
    for (const QString &key : {QString(), QString::fromLatin1(kPlaceholderPublicKey)}) {
        store->setString(kPublicKeySetting, key);
        auto driver = makeDriver(false);
        // A newer, properly signed release is on offer, so the zero request counts below can't
        // come from there being nothing to find.
        serveRelease("1.2.0", payload, keys.signRelease(payload, "1.2.0"));
        EXPECT_FALSE(driver->isConfigured());
        driver->start();
        EXPECT_FALSE(driver->isStarted());
        EXPECT_TRUE(clock->delays().empty()) << "no timer in a build without update checks";
        EXPECT_FALSE(driver->canCheckForUpdates());
        driver->checkForUpdates();
        driver->checkInBackground();
        // 48 hours is past both the 45 second first check and a full day after it, so a step
        // scheduled by mistake would have run by now.
        clock->advance(std::chrono::hours(48));
        QCoreApplication::processEvents();
        EXPECT_EQ(driver->fetcher().requestsStarted(), 0);
        EXPECT_EQ(server.requests(), 0);
        UpdateCoordinator coordinator(*driver);
        UpdateSettingsSection section(coordinator, "1.1.0", "42");
        EXPECT_EQ(section.findChild<QPushButton *>("checkForUpdatesButton"), nullptr);
        // Nothing there speaks of checks this build never makes.
        for (const QLabel *line : section.findChildren<QLabel *>()) {
            // The section itself is not shown here, so isVisible() would be false for its labels
            // and the loop would check nothing. isVisibleTo() asks whether a label would show if
            // the section did.
            if (line->isVisibleTo(&section)) {
                EXPECT_FALSE(line->text().contains("once per day")) << line->text().toStdString();
            }
        }
        auto *note = section.findChild<QLabel *>("updateNotConfiguredNote");
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->text().startsWith("Auto-update is not configured in this build yet."));
        auto *link = section.findChild<QLabel *>("downloadPageLink");
        ASSERT_NE(link, nullptr);
        EXPECT_TRUE(link->text().contains("https://www.corvanta.com/apps/vellumark/"));
        EXPECT_TRUE(link->text().contains("Download page"));
    }
}

// Follows the schedule on the manual clock: nothing at 44 s, a check at 45 s, and another 86400 s
// later. The feed offers the running version, so each check ends without an offer.
TEST_F(UpdateDriverTest, ConfiguredBuildChecksAfterFortyFiveSecondsThenDaily)
{
    auto driver = makeDriver();
    serveRelease("1.1.0", payload, keys.signRelease(payload, "1.1.0"));
    ASSERT_TRUE(driver->isConfigured());
    driver->start();
    driver->start();  // once per launch
    // The clock records each requested delay, so a size of 1 shows that the second start()
    // scheduled nothing.
    ASSERT_EQ(clock->delays().size(), 1u);
    EXPECT_EQ(clock->delays()[0], std::chrono::seconds(45));
    clock->advance(std::chrono::seconds(44));
    EXPECT_EQ(driver->fetcher().requestsStarted(), 0);
    // A step runs once its time is no longer ahead of the clock, so landing exactly on 45 s is
    // enough. It runs inside advance(), which is why the request count is right without pumping
    // events.
    clock->advance(std::chrono::seconds(1));
    EXPECT_EQ(driver->fetcher().requestsStarted(), 1);
    ASSERT_EQ(clock->delays().size(), 2u);
    // The daily delay is already recorded while the first reply is still outstanding, so a slow or
    // failing server doesn't decide whether there is a next check.
    EXPECT_EQ(clock->delays()[1], std::chrono::seconds(86400));
    // Moving the manual clock doesn't deliver network replies. The first check has to finish here
    // before the next one falls due, or the two would overlap.
    ASSERT_TRUE(pumpUntil([&] { return !driver->isBusy(); }));
    clock->advance(std::chrono::seconds(86400));
    EXPECT_EQ(driver->fetcher().requestsStarted(), 2);
    ASSERT_TRUE(pumpUntil([&] { return !driver->isBusy(); }));

    // A driver that is gone runs no scheduled check.
    driver.reset();
    // The clock still holds the step for the following day. It keeps the step's context in a
    // QPointer, and a step whose context has been destroyed is dropped without being run.
    clock->advance(std::chrono::seconds(86400));
    EXPECT_EQ(server.requests(), 2);
}

TEST_F(UpdateDriverTest, NewerSignedBuildIsOfferedDownloadedVerifiedAndKept)
{
    auto driver = makeDriver();
    serveRelease("1.2.0", payload, keys.signRelease(payload, "1.2.0"));
    // Real time, unlike the manual clock. The two measurements are only printed, so a slow machine
    // can't fail the test.
    QElapsedTimer wall;
    wall.start();
    const UpdateCheckResult result = check(*driver);
    const qint64 checkMs = wall.elapsed();
    // This must stop the test on failure, since result.item is dereferenced below and holds a
    // value only when an update is offered.
    ASSERT_EQ(result.kind, UpdateCheckResult::Kind::updateAvailable) << result.message.toStdString();
    EXPECT_TRUE(result.userInitiated);
    EXPECT_EQ(result.item->version, "1.2.0");
    EXPECT_EQ(result.item->title, "Vellumark 1.2.0");

    // A download a quit cut short left its unchecked file behind, and
    // builds verified before wait beside it.
    ASSERT_TRUE(QDir().mkpath(downloads));
    // One hidden unverified file and two verified builds, all older than 1.2.0. The list compared
    // below includes hidden files, so a forgotten dot file would show up there.
    for (const char *left : {".Vellumark-1.1.5.tar.gz.1234.unverified", "Vellumark-1.1.5.tar.gz", "Vellumark-1.1.9.tar.gz"}) {
        QFile earlier(QDir(downloads).filePath(left));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly) && earlier.write("earlier") == 7);
    }

    wall.restart();
    const UpdateDownloadResult downloaded = download(*driver, *result.item);
    const qint64 downloadMs = wall.elapsed();
    ASSERT_TRUE(downloaded.file.has_value()) << downloadErrorText(downloaded.file.error()).toStdString();
    EXPECT_EQ(*downloaded.file, QDir(downloads).filePath("Vellumark-1.2.0.tar.gz"));
    QFile kept(*downloaded.file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), payload);
    // Compares the whole folder, so this one line covers both the removal of the three older files
    // and the absence of a temporary file from the new download.
    EXPECT_EQ(filesIn(downloads), QStringList{"Vellumark-1.2.0.tar.gz"})
        << "only the newest verified file stays, and nothing of an earlier download";
    std::cout << "[ wall time ] check against loopback: " << checkMs << " ms; download and verify of "
              << payload.size() << " bytes: " << downloadMs << " ms\n";

    // The date of the check is kept and told relative to now.
    clock->advance(std::chrono::hours(2));
    // Only the manual clock moved by two hours, so the text has to be worked out from the driver's
    // clock and not from system time.
    EXPECT_EQ(driver->lastCheckedText(), "Last checked 2 hours ago.");
}

// What the offer and the note after the download say is what happened: the
// file is kept where the note says; whether a file manager showed it, the
// program can't know.
TEST_F(UpdateDriverTest, TheNotesSayWhereTheDownloadIsNotThatAFileManagerShowedIt)
{
    auto driver = makeDriver();
    serveRelease("1.2.0", payload, keys.signRelease(payload, "1.2.0"));
    UpdatePrompter prompter(*driver, [] { return nullptr; });
    QStringList revealed;
    // Replaces the step that would open a file manager with one that records the path, so the test
    // starts no other program and can see what would have been shown.
    prompter.setRevealer([&](const QString &file) { revealed << file; });
    // Finds a box by object name among the application's top-level widgets. The visibility check
    // matters because a closed box may exist for a while until it is deleted.
    auto box = [](const char *name) -> QMessageBox * {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String(name) && w->isVisible()) return qobject_cast<QMessageBox *>(w);
        return nullptr;
    };
    driver->checkForUpdates();
    // The check returns before the reply is in, so the box appears while events are pumped. It has
    // to open without a nested event loop of its own, or processEvents() would not return until
    // someone closed it.
    ASSERT_TRUE(pumpUntil([&] { return box("updateOffer") != nullptr; })) << "no offer";
    EXPECT_FALSE(box("updateOffer")->informativeText().contains("file manager"))
        << box("updateOffer")->informativeText().toStdString();
    QAbstractButton *download = box("updateOffer")->findChild<QAbstractButton *>("updateDownloadButton");
    ASSERT_TRUE(download);
    download->click();
    ASSERT_TRUE(pumpUntil([&] { return box("updateDownloaded") != nullptr; })) << "no note after the download";
    const QString said = box("updateDownloaded")->informativeText();
    const QString file = QDir(downloads).filePath("Vellumark-1.2.0.tar.gz");
    EXPECT_FALSE(said.contains("file manager")) << said.toStdString();
    EXPECT_TRUE(said.contains(file)) << said.toStdString();
    // Comparing the whole list also shows that the file was revealed once and not twice.
    EXPECT_EQ(revealed, QStringList{file});
    box("updateDownloaded")->close();
}

// Each way a download can be wrong: refused, no crash, nothing kept.
TEST_F(UpdateDriverTest, BadDownloadsAreRefusedAndNothingIsKept)
{
    TestKeys otherKeys;
    QByteArray tampered = payload;
    // Flips the lowest bit of the middle byte. The size stays the same, so the length check passes
    // and the signature has to catch the change.
    tampered[tampered.size() / 2] = char(tampered[tampered.size() / 2] ^ 0x01);
    // Covers the version text, the length and the SHA-256 of the payload, so changing any one of
    // them makes it invalid.
    const QString goodSignature = keys.signRelease(payload, "1.2.0");
    struct Case {
        const char *name;
        QByteArray served;
        QString signature;
        DownloadError expected;
        qint64 announced = -1;  // the served size unless given
    };
    // A signature that decodes to the 64 bytes of Ed25519 but doesn't verify gives mismatch; one
    // that can't be decoded, or decodes to 40 bytes, gives badSignature. The version is signed as
    // text, so "1.2" doesn't stand for "1.2.0". In the last two rows the signature fits the served
    // bytes and the announced size is off by one, which must be reported as a length error.
    const Case cases[] = {
        {"a tampered byte", tampered, goodSignature, DownloadError::mismatch},
        {"signed by another key", payload, otherKeys.signRelease(payload, "1.2.0"), DownloadError::mismatch},
        {"signed as an older version", payload, keys.signRelease(payload, "1.0.0"), DownloadError::mismatch},
        {"signed as a version written otherwise", payload, keys.signRelease(payload, "1.2"), DownloadError::mismatch},
        {"the bytes signed without their version", payload, keys.sign(payload), DownloadError::mismatch},
        {"signature not base64", payload, "!!not*base64!!", DownloadError::badSignature},
        {"signature of the wrong size", payload, QString::fromLatin1(QByteArray(40, 'x').toBase64()),
         DownloadError::badSignature},
        {"fewer bytes than announced", payload, goodSignature, DownloadError::lengthMismatch, payload.size() + 1},
        {"more bytes than announced", payload, goodSignature, DownloadError::lengthMismatch, payload.size() - 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new driver for each case, so no state from the previous refusal carries over.
        auto driver = makeDriver();
        serveRelease("1.2.0", c.served, c.signature, c.announced);
        const UpdateCheckResult result = check(*driver);
        // The check still offers the update, even when the signature isn't base64. Signatures are
        // judged at the download, so the refusal has to come from there.
        ASSERT_EQ(result.kind, UpdateCheckResult::Kind::updateAvailable);
        const UpdateDownloadResult downloaded = download(*driver, *result.item);
        ASSERT_FALSE(downloaded.file.has_value());
        EXPECT_EQ(downloaded.file.error(), c.expected) << downloadErrorText(downloaded.file.error()).toStdString();
        EXPECT_FALSE(downloadErrorText(c.expected).isEmpty());
        // Checked after each case, because a file left by one would otherwise be blamed on a later
        // one.
        EXPECT_TRUE(filesIn(downloads).isEmpty()) << filesIn(downloads).join(", ").toStdString();
    }
}

TEST_F(UpdateDriverTest, RedirectToPlainHttpIsRefusedForFeedAndDownload)
{
    LoopbackHttpsServer plain(false);
    ASSERT_TRUE(plain.start());
    // The plain server has a complete feed and a correctly signed payload. Following the redirect
    // would therefore succeed, and a refusal can only come from the scheme.
    plain.route("/appcast.xml", {200, feed("1.2.0", plain.url("/x.tar.gz"), payload.size(), keys.signRelease(payload, "1.2.0"))});
    plain.route("/x.tar.gz", {200, payload});

    auto driver = makeDriver();
    // The route gives status, body and redirect target, here with an empty body.
    server.route("/appcast.xml", {302, {}, plain.url("/appcast.xml").toEncoded()});
    const UpdateCheckResult result = check(*driver);
    EXPECT_EQ(result.kind, UpdateCheckResult::Kind::failed);
    EXPECT_TRUE(result.message.contains("https")) << result.message.toStdString();
    EXPECT_EQ(plain.requests(), 0) << "nothing is asked of the plain server";

    // The feed is fine, but the download redirects away from https.
    serveRelease("1.2.0", payload, keys.signRelease(payload, "1.2.0"));
    // Must come after serveRelease(), which sets up this same path with the payload; the later
    // route replaces it.
    server.route("/Vellumark-1.2.0.tar.gz", {301, {}, plain.url("/x.tar.gz").toEncoded()});
    const UpdateCheckResult offered = check(*driver);
    ASSERT_EQ(offered.kind, UpdateCheckResult::Kind::updateAvailable);
    const UpdateDownloadResult downloaded = download(*driver, *offered.item);
    ASSERT_FALSE(downloaded.file.has_value());
    EXPECT_EQ(downloaded.file.error(), DownloadError::unsafeUrl);
    EXPECT_EQ(plain.requests(), 0);
    EXPECT_TRUE(filesIn(downloads).isEmpty());

    // An https redirect is followed.
    server.route("/moved.xml", {200, feed("1.2.0", server.url("/Vellumark-1.2.0.tar.gz"), payload.size(),
                                          keys.signRelease(payload, "1.2.0"))});
    // Shows that the refusals above are about leaving https and not about redirects as such.
    server.route("/appcast.xml", {302, {}, server.url("/moved.xml").toEncoded()});
    EXPECT_EQ(check(*driver).kind, UpdateCheckResult::Kind::updateAvailable);
}

TEST_F(UpdateDriverTest, FeedsThatOfferNothingOrCannotBeReadEndWithoutAnOffer)
{
    auto driver = makeDriver();
    const QUrl download = server.url("/Vellumark-1.0.1.tar.gz");
    // The file is really there to fetch, so its absence from the requested paths at the end means
    // that no check asked for it.
    server.route(download.path(), {200, payload});
    struct Case {
        const char *name;
        QByteArray body;
        UpdateCheckResult::Kind kind;
    };
    // The first two feeds are validly signed, so their outcome rests on comparing the version with
    // the running 1.1.0. The last body is kMaxFeedBytes + 21 bytes long: 10 extra spaces, 5 for
    // the opening tag and 6 for the closing one.
    const Case cases[] = {
        {"an older version", feed("1.0.1", download, payload.size(), keys.signRelease(payload, "1.0.1")),
         UpdateCheckResult::Kind::upToDate},
        {"the running version", feed("1.1.0", download, payload.size(), keys.signRelease(payload, "1.1.0")),
         UpdateCheckResult::Kind::upToDate},
        {"malformed XML", "<rss><channel><item><title>x</title></channel>", UpdateCheckResult::Kind::failed},
        {"not a feed at all", "\x89PNG\r\n\x1a\n binary", UpdateCheckResult::Kind::failed},
        {"larger than a feed can be", "<rss>" + QByteArray(kMaxFeedBytes + 10, ' ') + "</rss>",
         UpdateCheckResult::Kind::failed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.route("/appcast.xml", {200, c.body});
        const UpdateCheckResult result = check(*driver);
        EXPECT_EQ(result.kind, c.kind) << result.message.toStdString();
        EXPECT_FALSE(result.item.has_value());
        if (c.kind == UpdateCheckResult::Kind::failed) {
            EXPECT_FALSE(result.message.isEmpty());
        }
    }
    EXPECT_TRUE(filesIn(downloads).isEmpty());
    EXPECT_FALSE(server.requestedPaths().contains(download.path())) << "nothing is downloaded unasked";
}

TEST_F(UpdateDriverTest, ServerTrustedByNobodyElseIsRefused)
{
    // Without the test's authority the loopback certificate is not trusted.
    store->setString(kPublicKeySetting, keys.publicBase64());
    // The driver is built by hand in this test, so the key and feed address are stored here first.
    // Without them it would count as unconfigured and not connect at all.
    store->setString(kFeedUrlSetting, server.url("/appcast.xml").toString());
    serveRelease("1.2.0", payload, keys.signRelease(payload, "1.2.0"));
    UpdateDriverOptions options;
    options.defaults = store.get();
    options.clock = clock;
    options.runningVersion = "1.1.0";
    options.downloadFolder = downloads;
    options.timeoutMs = 5000;
    DirectUpdateDriver driver(options);
    const UpdateCheckResult result = check(driver);
    EXPECT_EQ(result.kind, UpdateCheckResult::Kind::failed);
    EXPECT_TRUE(result.message.contains("identity could not be verified")) << result.message.toStdString();
    // The connection shows that the check reached the server and failed during TLS, and not
    // because it gave up earlier. The next line shows that the feed was not requested over it.
    EXPECT_GT(server.connections(), 0);
    EXPECT_FALSE(server.requestedPaths().contains("/appcast.xml")) << "no request is answered over untrusted TLS";
}

TEST_F(UpdateDriverTest, CoordinatorMenuAndSectionAskOneQuestion)
{
    auto driver = makeDriver();
    UpdateCoordinator coordinator(*driver);
    UpdateSettingsSection section(coordinator, "1.1.0", "42");
    EXPECT_TRUE(coordinator.isConfigured());
    EXPECT_TRUE(coordinator.canCheckForUpdates());
    auto *button = section.findChild<QPushButton *>("checkForUpdatesButton");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(section.findChild<QLabel *>("updateNotConfiguredNote"), nullptr);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(UpdateSettingsSection::versionLine("1.1.0", "42"), "Vellumark 1.1.0 (42) · Direct");
    EXPECT_EQ(UpdateSettingsSection::versionLine("0", "0"), "Vellumark 0 (0) · Direct");

    // While a check runs no second one starts, and the button says so.
    serveRelease("1.1.0", payload, keys.signRelease(payload, "1.1.0"));
    std::optional<UpdateCheckResult> result;
    QObject::connect(driver.get(), &DirectUpdateDriver::checkFinished, [&](const UpdateCheckResult &r) { result = r; });
    button->click();
    // No events have been pumped since the click, so both the coordinator and the button must turn
    // busy within the click itself. Otherwise a quick second click could start another check.
    EXPECT_FALSE(coordinator.canCheckForUpdates());
    EXPECT_FALSE(button->isEnabled());
    ASSERT_TRUE(pumpUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->kind, UpdateCheckResult::Kind::upToDate);
    EXPECT_TRUE(button->isEnabled());
    // One request in total: the click started a single check, and building the section or asking
    // the coordinator caused none.
    EXPECT_EQ(server.requests(), 1);

    // Taking the key away turns everything off together.
    store->setString(kPublicKeySetting, kPlaceholderPublicKey);
    // The same coordinator answers differently as soon as the stored key changes, so it must not
    // rely on what it found when it was built.
    EXPECT_FALSE(coordinator.isConfigured());
    EXPECT_FALSE(coordinator.canCheckForUpdates());
}

}  // namespace
