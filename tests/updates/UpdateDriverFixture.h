/*
 * Gives each test its own folder, settings store, HTTPS server, clock and signing keys, plus the
 * steps to publish a release and run a driver against it. serveRelease puts a feed and its archive
 * on the server, makeDriver writes the settings and builds the driver, and check and download
 * start one operation and process events until its signal arrives. SetUp must have started the
 * server first, because the feed and download addresses contain its port.
 */
#pragma once
// A driver over a loopback HTTPS server that trusts the test's authority for
// its own requests only, with a key made for the test.
#include "LoopbackHttpsServer.h"
#include "UpdateTestSupport.h"

#include <gtest/gtest.h>

using namespace updates;

// A feed of one item; `titleXml` is the item's title as written in the XML
// ("Vellumark <version>" when empty).
inline QByteArray feed(const QString &version, const QUrl &url, qint64 length, const QString &signature,
                       const QString &titleXml = {})
{
    // Nothing is escaped here: a title with markup has to arrive as `&lt;b&gt;`, or it would
    // become elements of the feed.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
               "<rss version=\"2.0\" xmlns:up=\"http://example.invalid/update-ns\"><channel><title>Vellumark</title>"
               "<item><title>%5</title><up:shortVersionString>%1</up:shortVersionString>"
               "<enclosure url=\"%2\" length=\"%3\" type=\"application/octet-stream\" up:edSignature=\"%4\"/>"
               "</item></channel></rss>")
        .arg(version, url.toString(), QString::number(length), signature,
             titleXml.isEmpty() ? QStringLiteral("Vellumark ") + version : titleXml)
        .toUtf8();
}

class UpdateDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body, so a machine without a working openssl
        // reports this message instead of odd network errors.
        ASSERT_TRUE(TestCertificates::make().ok) << "the test's certificates could not be made";
        ASSERT_TRUE(server.start());
        store = std::make_unique<SettingsStore>(dir.filePath("vellumark.conf"));
        // Only a path; neither this folder nor its parent is created here.
        downloads = dir.filePath("private-tmp/Updates");
        payload = QByteArray("Vellumark 1.2.0 build\n").repeated(4000);
    }

    // The options of a configured driver over the loopback server, trusting
    // the test's authority for its own requests only.
    UpdateDriverOptions driverOptions(bool configured = true)
    {
        // Without `configured` only the key is left out; the feed address is still set.
        if (configured) store->setString(kPublicKeySetting, keys.publicBase64());
        store->setString(kFeedUrlSetting, server.url("/appcast.xml").toString());
        UpdateDriverOptions options;
        // The fixture keeps ownership, so a driver must not outlive the store.
        options.defaults = store.get();
        options.clock = clock;
        // The default payload's 1.2.0 therefore counts as an update, while 1.1.0 would not.
        options.runningVersion = "1.1.0";
        options.downloadFolder = downloads;
        options.extraCaCertificates = {TestCertificates::make().authority};
        options.timeoutMs = 5000;
        return options;
    }
    std::unique_ptr<DirectUpdateDriver> makeDriver(bool configured = true)
    {
        return std::make_unique<DirectUpdateDriver>(driverOptions(configured));
    }

    void serveRelease(const QString &version, const QByteArray &served, const QString &signature,
                      qint64 announcedLength = -1)
    {
        // The signature and the announced length are passed separately from the bytes, so a test
        // can make the feed disagree with what is served. A negative length means the real size; 0
        // is announced as 0.
        const QUrl download = server.url("/Vellumark-" + version + ".tar.gz");
        server.route("/appcast.xml",
                     {200, feed(version, download, announcedLength < 0 ? served.size() : announcedLength, signature)});
        server.route(download.path(), {200, served});
    }

    UpdateCheckResult check(DirectUpdateDriver &driver)
    {
        std::optional<UpdateCheckResult> result;
        // Connected before the check starts, so a result emitted straight away is not missed.
        QObject::connect(&driver, &DirectUpdateDriver::checkFinished, &driver,
                         [&](const UpdateCheckResult &r) { result = r; });
        driver.checkForUpdates();
        // ASSERT cannot be used in a function that returns a value, so after a timeout the test is
        // marked failed and a default result is returned.
        EXPECT_TRUE(pumpUntil([&] { return result.has_value(); })) << "the check never ended";
        return result.value_or(UpdateCheckResult{});
    }

    UpdateDownloadResult download(DirectUpdateDriver &driver, const AppcastItem &item)
    {
        std::optional<UpdateDownloadResult> result;
        QObject::connect(&driver, &DirectUpdateDriver::downloadFinished, &driver,
                         [&](const UpdateDownloadResult &r) { result = r; });
        driver.download(item);
        EXPECT_TRUE(pumpUntil([&] { return result.has_value(); })) << "the download never ended";
        // After a timeout the caller gets a network error for the same item, so it still has a
        // complete result to look at.
        return result.value_or(UpdateDownloadResult{item, std::unexpected(DownloadError::network)});
    }

    // Declared first and so destroyed last: the folder outlives the store whose file lies in it.
    QTemporaryDir dir;
    LoopbackHttpsServer server;
    std::unique_ptr<SettingsStore> store;
    // Shared with the driver's options, so the test and the driver see the same clock.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    TestKeys keys;
    QString downloads;
    QByteArray payload;
};
