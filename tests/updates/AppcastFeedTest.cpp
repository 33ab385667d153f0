/*
 * Calls the feed parser, version comparison, file name filter and relative date text directly,
 * with no server involved. Feed tests build XML in memory from item() wrapped in rss(), pass the
 * bytes to parseAppcast and check either the list or the error. Most rules are tables of cases
 * whose failure text names the row. The tests share no state, so they can run in any order.
 */
#include "updates/AppcastFeed.h"
#include "updates/RelativeTime.h"
#include "updates/SignedDownload.h"

#include <gtest/gtest.h>

using namespace updates;

namespace {

TEST(UpdateVersions, ComparedAsDottedNumbers)
{
    struct Case {
        const char *a;
        const char *b;
        std::optional<int> expected;
    };
    // Parts compare as numbers and missing ones count as zero: 1.10.0 beats 1.9.9 because 10 > 9,
    // and 1.2 equals 1.2.0. Letters, signs, empty text and empty parts give no answer at all
    // rather than a guess.
    const Case cases[] = {
        {"1.10.0", "1.9.9", 1}, {"1.2", "1.2.0", 0},     {"1.0.1", "1.1.0", -1}, {"2", "1.99.99", 1},
        {"0", "0.0", 0},        {"1.1.0", "1.1", 0},     {"1.2.0b", "1.1.0", std::nullopt},
        {"", "1.0", std::nullopt}, {"1..2", "1.2", std::nullopt}, {"-1", "1", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(compareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

QByteArray item(const QString &version, const QString &url, const QString &signature, const QString &title = "t")
{
    // The values go in unescaped, so callers must pass text that is already valid XML. The `up`
    // prefix is declared only by rss(), so an item needs that wrapper.
    return QStringLiteral("<item><title>%4</title><enclosure url=\"%2\" length=\"10\" "
                          "up:shortVersionString=\"%1\" up:edSignature=\"%3\"/></item>")
        .arg(version, url, signature, title)
        .toUtf8();
}

QByteArray rss(const QByteArray &items)
{
    // The namespace here differs from the one in the driver fixture's feed, so the parser must not
    // depend on one particular URI.
    return "<?xml version=\"1.0\"?><rss version=\"2.0\" xmlns:up=\"urn:x\"><channel>" + items +
           "</channel></rss>";
}

TEST(AppcastFeed, KeepsOnlyItemsThatCanBeOfferedSafely)
{
    // Three of the refused items (plain http, no signature, file scheme) carry versions above
    // 1.2.0, so keeping one by mistake would also change the newest item found below.
    const QByteArray xml = rss(item("1.2.0", "https://h.example/a.tar.gz", "c2ln") +
                               item("1.3.0", "http://h.example/plain.tar.gz", "c2ln") +
                               item("1.4.0", "https://h.example/unsigned.tar.gz", "") +
                               item("one.two", "https://h.example/words.tar.gz", "c2ln") +
                               item("1.5.0", "file:///etc/passwd", "c2ln") +
                               item("1.1.5", "https://h.example/b.tar.gz", "c2ln", QString(500, 'T')));
    const auto items = parseAppcast(xml);
    ASSERT_TRUE(items.has_value());
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ(items->at(0).version, "1.2.0");
    EXPECT_EQ(items->at(0).url, QUrl("https://h.example/a.tar.gz"));
    EXPECT_EQ(items->at(0).length, 10);
    EXPECT_EQ(items->at(0).signature, "c2ln");
    EXPECT_EQ(items->at(1).title.size(), kMaxTextLength) << "outside text is capped";

    // Both kept items are newer than 1.1.0 and the higher one must win; for 1.1.9 only 1.2.0 is
    // left, as 1.1.5 is older.
    EXPECT_EQ(newestNewerItem(*items, "1.1.0")->version, "1.2.0");
    EXPECT_EQ(newestNewerItem(*items, "1.1.9")->version, "1.2.0");
    EXPECT_FALSE(newestNewerItem(*items, "1.2.0").has_value()) << "the same version is no update";
    EXPECT_FALSE(newestNewerItem(*items, "2.0").has_value()) << "an older one is never offered";
}

TEST(AppcastFeed, VersionAsElementsAndMarkupStaysText)
{
    // Reading 120 as the version would rank this build above every 1.x release. The title's
    // entities are decoded once, giving literal angle brackets.
    const QByteArray xml = rss("<item><title>&lt;b&gt;Big&lt;/b&gt; release</title><up:version>120</up:version>"
                               "<up:shortVersionString>1.2.0</up:shortVersionString>"
                               "<enclosure url=\"https://h.example/a.zip\" up:edSignature=\"c2ln\"/></item>");
    const auto items = parseAppcast(xml);
    ASSERT_TRUE(items.has_value());
    EXPECT_EQ(items->at(0).version, "1.2.0") << "the marketing version wins over the build number";
    EXPECT_EQ(items->at(0).title, "<b>Big</b> release");
}

TEST(AppcastFeed, UnreadableFeedsFailAsAWhole)
{
    struct Case {
        const char *name;
        QByteArray xml;
        FeedError expected;
    };
    // The oversized feed passes the limit by the length of its wrapper alone. In the entity case
    // each level multiplies by ten, so `e` would grow from 10 characters to 100,000.
    const Case cases[] = {
        {"unclosed", "<rss><channel><item>", FeedError::malformed},
        {"not XML", "hello", FeedError::malformed},
        {"not RSS", "<html><body/></html>", FeedError::malformed},
        {"empty channel", rss(""), FeedError::noItems},
        {"too large", rss(QByteArray(kMaxFeedBytes, ' ')), FeedError::tooLarge},
        {"entity bomb",
         "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
         "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]><rss><channel><item><title>&e;</title></item></channel></rss>",
         FeedError::malformed},
    };
    for (const Case &c : cases) {
        const auto result = parseAppcast(c.xml);
        // Stops at the first wrong row, because error() may only be read when there is no value.
        ASSERT_FALSE(result.has_value()) << c.name;
        EXPECT_EQ(result.error(), c.expected) << c.name;
        EXPECT_FALSE(feedErrorText(c.expected).isEmpty());
    }
}

TEST(UpdateDownloads, FileNamesFromOutsideAreMadeSafe)
{
    EXPECT_EQ(safeFileName("Vellumark-1.2.0.tar.gz", "f"), "Vellumark-1.2.0.tar.gz");
    // Leading dots go as well as slashes, so the result is neither a path nor a hidden file. In
    // the next case the text before the slash stays: the slash is dropped, not used to split.
    EXPECT_EQ(safeFileName("../../.bashrc", "f"), "bashrc");
    EXPECT_EQ(safeFileName("a b/c;$(rm)", "f"), "abcrm");
    EXPECT_EQ(safeFileName("....", "fallback"), "fallback");
    EXPECT_EQ(safeFileName(QString(300, 'x'), "f").size(), 100);
}

TEST(LastCheckedText, RelativeInFullUnits)
{
    const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    struct Case {
        qint64 secondsAgo;
        const char *text;
    };
    // Units are cut, not reached early: 5399 seconds is still 1 hour. Zero is worded like a future
    // time, and a negative value puts the date after `now`.
    const Case cases[] = {{7200, "2 hours ago"},    {3600, "1 hour ago"},   {5399, "1 hour ago"},
                          {59, "59 seconds ago"},   {60, "1 minute ago"},   {86400 * 3, "3 days ago"},
                          {86400 * 14, "2 weeks ago"}, {86400 * 400, "1 year ago"}, {0, "in 0 seconds"},
                          {-180, "in 3 minutes"}};
    for (const Case &c : cases)
        EXPECT_EQ(relativeDateText(now.addSecs(-c.secondsAgo), now), c.text) << c.secondsAgo;
}

}  // namespace
