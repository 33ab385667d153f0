/*
 * Holds the entry-by-entry history reader to the general document decoder: for the same bytes both
 * must give the same store, or both none. One test feeds it hand-written forms, one damages a
 * written file at random, and one compares its file URL paths with those of QUrl. The last test
 * follows a staged reading, in which newest() hands out entries early and finish() then judges the
 * whole file. The random tests use fixed seeds, so a failure comes back on the next run.
 */
#include "history/Fixtures.h"
#include "history/HistoryFileParser.h"
#include "history/HistoryFileReading.h"
#include "history/HistoryStore.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using namespace historytest;

namespace {

// Builds the same entry for the same n, with optional fields that come and go as n changes, so a
// run of entries covers many combinations. For example, 3 gives a recording 1923 pixels wide with
// a duration and no source name, while 4 gives a screenshot with no size but with a source name.
HistoryItem entry(int n, std::optional<QString> path)
{
    HistoryItem i;
    // Pads n with zeros to the twelve digits of a UUID's last group, so 7 becomes 000000000007 and
    // each n has its own id.
    i.id = QUuid::fromString(QStringLiteral("0F8FAD5B-D9CB-469F-A165-%1").arg(n, 12, 10, QLatin1Char('0')));
    i.kind = n % 3 ? CaptureKind::screenshot : CaptureKind::recording;
    // Each step of n is one minute older, so adding entries by rising n gives a newest-first list.
    // The times are whole seconds because the file keeps no fractions, and a store with fractions
    // would not compare equal after a round trip.
    i.createdAt = QDateTime::fromSecsSinceEpoch(1750000000 - n * 60, Qt::UTC);
    i.fileName = path ? path->section(QLatin1Char('/'), -1) : QStringLiteral("entry %1.png").arg(n);
    i.fileURL = path;
    if (n % 2) {
        i.pixelWidth = 1920 + n;
        i.pixelHeight = 1080;
    }
    // Products such as 0.1 * 3 come out as 0.30000000000000004, so a writer that rounds durations
    // would fail the round trip.
    if (i.kind == CaptureKind::recording) i.durationSeconds = 0.1 * n;
    if (n % 5 == 4) i.sourceFileName = QStringLiteral("from \"%1\".png").arg(n);
    return i;
}

// Entries whose texts hold what the writer escapes: quotes, slashes,
// control characters, spaces, letters beyond ASCII and beyond the BMP.
HistoryStore awkwardStore()
{
    const QStringList paths = {
        QStringLiteral("/home/ann/Pictures/Vellumark/Shot 1.png"),
        QStringLiteral("/home/zoë/Imágenes/Vellumark/Grabación 2.mp4"),
        QStringLiteral("/home/ann/写真/スクリーン 3.png"),
        QStringLiteral("/tmp/a'b(c)+d,e;f=g@h!i$j&k*l~m.png"),
        QStringLiteral("/tmp/emoji 😀.png"),
        QStringLiteral("/tmp/percent%25 and #hash?.png"),
        QStringLiteral("/tmp/tab\there\nnewline.png"),
    };
    HistoryStore store;
    store.retentionDays = 30;
    // There are seven paths for twelve entries: 0 to 6 get a file, 7 to 11 have none.
    for (int n = 0; n < 12; ++n) store.items << entry(n, n < paths.size() ? std::optional(paths[n]) : std::nullopt);
    // The space after \x01 is needed: without it the c of "control" would be read as a further hex
    // digit.
    store.items[1].fileName = QStringLiteral("back\\slash \"quoted\" \x01 control.png");
    return store;
}

// A short summary for failure messages. It is no test of equality, since two stores with the same
// number of entries and the same retention look alike here.
std::string show(const std::optional<HistoryStore> &store)
{
    if (!store) return "none";
    return QStringLiteral("%1 entries, retention %2").arg(store->items.size()).arg(store->retentionDays).toStdString();
}

}  // namespace

// Every form of the file decodes to what a JSON document of it decodes to:
// the entry-by-entry reader either agrees or leaves the file to the document.
TEST(HistoryFileParser, AgreesWithTheDocumentDecoderOnEveryForm)
{
    const QByteArray written = *HistoryStore::encode(awkwardStore());
    // Left without its closing brace, so that a case can add members before the object is closed.
    const QByteArray item = R"({"createdAt":"2025-01-02T03:04:05Z","fileName":"b.png","id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","kind":"screenshot")";
    // The extra text is spliced in as it stands, so it has to bring its own leading comma. The
    // retention is raw text too, not a number.
    const auto file = [&](const QByteArray &extra, const QByteArray &retention = "3") {
        return R"({"items":[)" + item + extra + R"(}],"retentionDays":)" + retention + "}";
    };
    // The table doesn't say which forms are accepted, since the test asks only for agreement. A
    // new form can be added without working out its result.
    const std::vector<std::pair<const char *, QByteArray>> cases = {
        {"as written", written},
        {"compact", file("")},
        {"keys in another order", R"({"retentionDays":4,"items":[{"kind":"recording","id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","fileName":"b","createdAt":"2025-01-02T03:04:05Z"}]})"},
        {"other top-level members", R"({"v":"x\u00e9","items":[],"n":null,"t":true,"retentionDays":1,"f":-2.5e3})"},
        {"nested top-level member", R"({"more":{"a":1},"items":[],"retentionDays":1})"},
        {"white space everywhere", " \r\n\t{ \"items\" : [ ] , \"retentionDays\" : 0 } \n"},
        {"trailing bytes", file("") + "x"},
        {"two documents", file("") + file("")},
        {"byte order mark", "\xEF\xBB\xBF" + file("")},
        {"empty", ""},
        {"no retention", R"({"items":[]})"},
        {"retention twice", R"({"items":[],"retentionDays":1,"retentionDays":2})"},
        {"items twice", R"({"items":[],"items":[],"retentionDays":2})"},
        {"retention as text", R"({"items":[],"retentionDays":"2"})"},
        {"retention fractional", R"({"items":[],"retentionDays":2.5})"},
        {"retention 2.0", R"({"items":[],"retentionDays":2.0})"},
        {"retention huge", R"({"items":[],"retentionDays":1e400})"},
        {"retention -0", R"({"items":[],"retentionDays":-0})"},
        {"trailing comma in items", R"({"items":[)" + item + R"(},],"retentionDays":1})"},
        {"leading comma in items", R"({"items":[,)" + item + R"(}],"retentionDays":1})"},
        {"entry not an object", R"({"items":[1],"retentionDays":1})"},
        {"unknown scalar keys", file(R"(,"x":1,"y":"z","w":false)")},
        {"unknown nested key", file(R"(,"x":[1,2])")},
        {"duplicate key", file(R"(,"fileName":"c.png")")},
        {"escaped key", file(R"(,"pixel\u0057idth":3)")},
        {"null optionals", file(R"(,"fileURL":null,"pixelWidth":null,"pixelHeight":null,"durationSeconds":null,"sourceFileName":null)")},
        {"null name", R"({"items":[{"createdAt":"2025-01-02T03:04:05Z","fileName":null,"id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","kind":"screenshot"}],"retentionDays":1})"},
        {"lower-case id", R"({"items":[{"createdAt":"2025-01-02T03:04:05Z","fileName":"b","id":"7c9e6679-7425-40de-944b-e07fc1f90ae7","kind":"screenshot"}],"retentionDays":1})"},
        {"id with braces", R"({"items":[{"createdAt":"2025-01-02T03:04:05Z","fileName":"b","id":"{7C9E6679-7425-40DE-944B-E07FC1F90AE7}","kind":"screenshot"}],"retentionDays":1})"},
        {"date with offset", R"({"items":[{"createdAt":"2025-01-02T05:04:05+02:00","fileName":"b","id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","kind":"screenshot"}],"retentionDays":1})"},
        {"date with a new line", R"({"items":[{"createdAt":"2025-01-02T03:04:05Z\n","fileName":"b","id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","kind":"screenshot"}],"retentionDays":1})"},
        {"date that doesn't exist", R"({"items":[{"createdAt":"2025-02-30T03:04:05Z","fileName":"b","id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","kind":"screenshot"}],"retentionDays":1})"},
        {"hour 24", R"({"items":[{"createdAt":"2025-02-03T24:04:05Z","fileName":"b","id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","kind":"screenshot"}],"retentionDays":1})"},
        {"width 1.0", file(R"(,"pixelWidth":1.0)")},
        {"width 1e3", file(R"(,"pixelWidth":1e3)")},
        {"width -0", file(R"(,"pixelWidth":-0)")},
        {"width beyond int", file(R"(,"pixelWidth":2147483648)")},
        {"width 01", file(R"(,"pixelWidth":01)")},
        {"width +1", file(R"(,"pixelWidth":+1)")},
        {"width 1.", file(R"(,"pixelWidth":1.)")},
        {"width as text", file(R"(,"pixelWidth":"3")")},
        {"duration -0", file(R"(,"durationSeconds":-0)")},
        {"duration -0.0", file(R"(,"durationSeconds":-0.0)")},
        {"duration with exponent", file(R"(,"durationSeconds":12.5E-1)")},
        {"duration of many digits", file(R"(,"durationSeconds":0.1000000000000000055511151231257827021181583404541015625)")},
        {"duration huge", file(R"(,"durationSeconds":1e309)")},
        {"duration true", file(R"(,"durationSeconds":true)")},
        {"source with escapes", file(R"(,"sourceFileName":"a\"b\\c\/d\b\f\n\r\t\u00e9\ud83d\ude00")")},
        {"lone high surrogate", file(R"(,"sourceFileName":"a\ud83d")")},
        {"lone low surrogate", file(R"(,"sourceFileName":"a\ude00b")")},
        {"escaped nul", file(R"(,"sourceFileName":"a\u0000b")")},
        {"bad escape", file(R"(,"sourceFileName":"a\qb")")},
        {"raw control character", file(",\"sourceFileName\":\"a\tb\"")},
        {"raw UTF-8", file(",\"sourceFileName\":\"Grabaci\xC3\xB3n \xF0\x9F\x98\x80\"")},
        {"overlong UTF-8", file(",\"sourceFileName\":\"a\xC0\xAF\"")},
        {"UTF-8 surrogate", file(",\"sourceFileName\":\"a\xED\xA0\x80\"")},
        {"cut UTF-8", file(",\"sourceFileName\":\"a\xE2\x82\"")},
        {"noncharacter", file(",\"sourceFileName\":\"a\xEF\xBF\xBE\"")},
        {"URL plain", file(R"(,"fileURL":"file:///home/a/b.png")")},
        {"URL with a host", file(R"(,"fileURL":"file://server/share/b.png")")},
        {"URL upper-case scheme", file(R"(,"fileURL":"FILE:///home/a/b.png")")},
        {"URL relative", file(R"(,"fileURL":"file:b.png")")},
        {"URL with a query", file(R"(,"fileURL":"file:///a/b.png?x=1")")},
        {"URL with an escaped slash", file(R"(,"fileURL":"file:///a%2Fb.png")")},
        {"URL with an escaped percent", file(R"(,"fileURL":"file:///a%25b.png")")},
        {"URL with a cut escape", file(R"(,"fileURL":"file:///a%2")")},
        {"URL with escaped bad UTF-8", file(R"(,"fileURL":"file:///a%C3b.png")")},
        {"URL with a raw space", file(R"(,"fileURL":"file:///a b.png")")},
        {"URL with raw non-ASCII", file(",\"fileURL\":\"file:///Im\xC3\xA1genes/a.png\"")},
        {"URL of another scheme", file(R"(,"fileURL":"https://example.com/a.png")")},
        {"unterminated", file("").left(60)},
        {"not JSON", "not json"},
    };
    // The summaries are compared first because they print readably when they differ. The full
    // comparison below then catches stores that match in number and retention but not in an
    // entry's fields.
    for (const auto &[what, bytes] : cases)
        EXPECT_EQ(show(HistoryStore::decode(bytes)), show(HistoryStore::decodeDocument(bytes))) << what;
    for (const auto &[what, bytes] : cases)
        EXPECT_TRUE(HistoryStore::decode(bytes) == HistoryStore::decodeDocument(bytes)) << what;
    // Agreement alone would also hold if both decoders lost the same thing, so the written form is
    // checked against the store it came from.
    EXPECT_EQ(HistoryStore::decode(written), awkwardStore());
}

// Damaged files: random bytes changed, dropped or doubled in a written
// history. Whatever the damage, both decoders agree.
TEST(HistoryFileParser, AgreesWithTheDocumentDecoderOnDamagedFiles)
{
    const QByteArray written = *HistoryStore::encode(awkwardStore());
    const QByteArray alphabet = QByteArray("{}[]\":,\\/ -.0123456789eEuUnlfatrsZT%\xC3\xA9\xFF\x01", 44);
    QRandomGenerator random(58);
    int decodedByBoth = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes = written;
        // One to three changes a round, each made to the result of the one before. A round removes
        // at most 3 * 3 = 9 bytes, far fewer than the file has, so the size passed to bounded()
        // stays above zero.
        for (int change = 0, changes = 1 + int(random.bounded(3)); change < changes; ++change) {
            const qsizetype at = random.bounded(int(bytes.size()));
            switch (random.bounded(3)) {
            case 0: bytes[at] = alphabet[random.bounded(int(alphabet.size()))]; break;
            case 1: bytes.remove(at, 1 + random.bounded(3)); break;
            // Puts a copy of 1 to 8 bytes right before the originals, so doubling two bytes of
            // "abc" gives "ababc". Near the end of the file mid() returns fewer.
            default: bytes.insert(at, bytes.mid(at, 1 + random.bounded(8))); break;
            }
        }
        const auto fast = HistoryStore::decode(bytes);
        const auto general = HistoryStore::decodeDocument(bytes);
        // Stops at the first disagreement and prints the whole input, which can then be turned
        // into a named case in the table above.
        ASSERT_TRUE(fast == general) << show(fast) << " against " << show(general) << " for\n" << bytes.toStdString();
        // Adds 1 for a store and 0 for none. The decoders have just been found equal, so counting
        // one of them is enough.
        decodedByBoth += fast.has_value();
    }
    // The damage left some files good: the comparison covered decoded entries too.
    EXPECT_GT(decodedByBoth, 100);
}

// The file URLs the writer makes are turned into paths as QUrl does; any
// other text is left to QUrl.
TEST(HistoryFileParser, FileURLPathsAsQUrlReadsThem)
{
    // The reference reading. isLocalFile() looks at the scheme, so "file:b.png" passes it, and it
    // takes the check for an absolute path to turn that URL down.
    const auto viaQUrl = [](const QString &url) -> std::optional<QString> {
        const QUrl parsed(url, QUrl::StrictMode);
        if (!parsed.isValid() || !parsed.isLocalFile() || !QDir::isAbsolutePath(parsed.toLocalFile())) return std::nullopt;
        return parsed.toLocalFile();
    };
    for (const QString &path : {QStringLiteral("/a/b.png"), QStringLiteral("/home/zoë/Imágenes/Grabación 1.mp4"),
                                QStringLiteral("/写真/😀 x.png"), QStringLiteral("/a'b(c)+d,e;f=g@h!i$j&k*l~m:n.png")}) {
        const QString url = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
        // Giving no answer is allowed for other texts, but not for these: the plain reading has to
        // manage ordinary encoded paths by itself.
        ASSERT_TRUE(HistoryFileParser::plainFileURLPath(url).has_value()) << url.toStdString();
        EXPECT_EQ(*HistoryFileParser::plainFileURLPath(url), path);
    }
    // Random texts of URL characters: the plain reading, where it answers, is QUrl's.
    const QString pool = QStringLiteral("file:///ab/%%%20C3A9E2F8200-._~!$&'()*+,;=:@?#[]\"<>\\^`{|} é");
    QRandomGenerator random(58);
    int answered = 0;
    for (int round = 0; round < 20000; ++round) {
        QString url = QStringLiteral("file:///");
        // Adds 0 to 11 characters. Percent signs and hex digits recur in the pool, so that escapes
        // turn up both whole and cut short.
        for (int i = 0, n = int(random.bounded(12)); i < n; ++i) url += pool[random.bounded(int(pool.size()))];
        const auto plain = HistoryFileParser::plainFileURLPath(url);
        // No answer means that the text is left to QUrl, which is not a disagreement.
        if (!plain) continue;
        ++answered;
        // Compares optionals, so an answer for a URL that QUrl refuses fails as well as a
        // different path does.
        ASSERT_EQ(plain, viaQUrl(url)) << url.toStdString();
    }
    // Without this count, a plain reading that refused nearly everything would pass the loop
    // above.
    EXPECT_GT(answered, 1000);
}

TEST(HistoryFileReading, NewestEntriesFirstThenTheWholeFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("history.json");
    HistoryStore store;
    store.retentionDays = 9;
    // Larger than the first bytes the newest entries are read from.
    for (int n = 0; n < 2000; ++n) store.items << entry(n, QStringLiteral("/home/ann/Pictures/Vellumark/Shot %1.png").arg(n));
    ASSERT_TRUE(writeFile(path, *HistoryStore::encode(store)));

    HistoryFileReading reading(path);
    // newest() comes before finish() on the same object, the order a staged reading goes through.
    // The store is already newest first, so the newest entries are its leading ones.
    const QList<HistoryItem> newest = reading.newest(40);
    EXPECT_EQ(newest, store.items.mid(0, 40));
    // finish() returns the complete history, including the 40 entries already handed out, so a
    // caller replaces the early list and doesn't append to it.
    const HistoryFileRead read = reading.finish();
    EXPECT_EQ(read.outcome, HistoryFileRead::Outcome::loaded);
    EXPECT_EQ(read.store, store);
    // The first part handed out stays as it was.
    EXPECT_EQ(newest, store.items.mid(0, 40));

    // More than the first bytes hold, and more than there is.
    EXPECT_EQ(HistoryFileReading(path).newest(1500), store.items.mid(0, 1500));
    EXPECT_EQ(HistoryFileReading(path).newest(10000), store.items);

    // A form only the document decoder takes: no early entries, the same history.
    QByteArray nested = *HistoryStore::encode(store);
    // The first match lies in the first entry, so the early reading meets the nested value at once
    // and gives nothing. The key is unknown and is ignored, which is why the full result still
    // equals the store.
    nested.insert(nested.indexOf("\"createdAt\""), "\"note\" : {\"by\" : \"hand\"},\n");
    ASSERT_TRUE(writeFile(path, nested));
    HistoryFileReading unusual(path);
    EXPECT_TRUE(unusual.newest(40).isEmpty());
    EXPECT_EQ(unusual.finish().store, store);

    // A damaged entry far down: the early entries are no promise; the whole
    // file is refused and kept aside, as ever.
    QByteArray damaged = *HistoryStore::encode(store);
    // The 12 is the length of "screenshot" with its two quotes. The last match is in the last
    // entry, since 1999 % 3 is 1 and makes it a screenshot, so the damage lies far beyond the part
    // read early.
    damaged.replace(damaged.lastIndexOf("\"screenshot\""), 12, "\"painting\"");
    ASSERT_TRUE(writeFile(path, damaged));
    HistoryFileReading bad(path);
    // The early entries are handed out although the file is refused later, so a caller has to let
    // the result of finish() win over them.
    EXPECT_EQ(bad.newest(40).size(), 40);
    const HistoryFileRead refused = bad.finish();
    EXPECT_EQ(refused.outcome, HistoryFileRead::Outcome::movedAside);
    EXPECT_TRUE(refused.store.items.isEmpty());
    // The size shows that the refused file was kept in full, not cut or written anew.
    EXPECT_EQ(QFile(refused.asidePath).size(), damaged.size());

    // A file that isn't there gives no early entries, and finish() reports it as missing, not as
    // moved aside.
    EXPECT_TRUE(HistoryFileReading(dir.filePath("none.json")).newest(40).isEmpty());
    EXPECT_EQ(HistoryFileReading(dir.filePath("none.json")).finish().outcome, HistoryFileRead::Outcome::missing);
}
