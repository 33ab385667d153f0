/*
 * Tests SubRip text in both directions: parsing blocks into cues, formatting and parsing single
 * timestamps, and writing cues that read back the same to the millisecond. Most checks go through
 * read(), which reduces parsed cues to plain values that can be compared whole. The last test
 * feeds damaged bytes through decoding, parsing and writing, and checks only the rules that hold
 * for any cue.
 */
#include "shared/SubtitleProject.h"

#include <QStringEncoder>
#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace {

// A cue without its id, so that expected values can be written out in the tables. Times are
// compared exactly, with no tolerance.
struct Timed {
    double start, end;
    QString text;
    bool operator==(const Timed &) const = default;
};

std::vector<Timed> read(const QString &text)
{
    std::vector<Timed> out;
    for (const auto &c : SubtitleProject::parseSRT(text)) out.push_back({c.start, c.end, c.text});
    return out;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Timed;
// without it a failure would print raw bytes.
void PrintTo(const Timed &t, std::ostream *os) { *os << t.start << "-" << t.end << " " << t.text.toStdString(); }

}  // namespace

TEST(SubRip, ReadsTheUsualVariations)
{
    struct Case {
        const char *name;
        const char *text;
        std::vector<Timed> cues;
    };
    // A timing line with anything extra drops its cue, while odd times are repaired: an end before
    // its start moves up to the start (5 to 2 gives 5 to 5), and a negative start becomes 0. Only
    // a truly empty line ends a block, so after a line of spaces the next number and timing become
    // caption text. Cues with the same text and a gap of 0.01 s are joined, and the result is
    // sorted by start.
    const Case cases[] = {
        {"plain", "1\n00:00:01,000 --> 00:00:02,500\nHello\n", {{1, 2.5, "Hello"}}},
        {"full stops", "1\n00:00:01.000 --> 00:00:02.500\nHello\n", {{1, 2.5, "Hello"}}},
        {"short pieces", "1\n0:0:1 --> 0:0:2\nHi", {{1, 2, "Hi"}}},
        {"no number line", "00:00:01,000 --> 00:00:02,000\nA\nB", {{1, 2, "A\nB"}}},
        {"any first line", "cue one\n00:00:01,000 --> 00:00:02,000\nA", {{1, 2, "A"}}},
        {"number and timing only", "1\n00:00:01,000 --> 00:00:02,000\n", {}},
        {"blank text lines", "1\n00:00:01,000 --> 00:00:02,000\n  \t \n", {}},
        {"extra fields", "1\n00:00:01,000 --> 00:00:02,000 X1:10 X2:20\nA", {}},
        {"two arrows", "1\n00:00:01,000 --> 00:00:02,000 --> 00:00:03,000\nA", {}},
        {"CRLF", "1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nB\r\n",
         {{1, 2, "A"}, {3, 4, "B"}}},
        {"CR", "1\r00:00:01,000 --> 00:00:02,000\rA\r\r2\r00:00:03,000 --> 00:00:04,000\rB\r", {{1, 2, "A"}, {3, 4, "B"}}},
        {"spaces in separator", "1\n00:00:01,000 --> 00:00:02,000\nA\n  \n2\n00:00:03,000 --> 00:00:04,000\nB",
         {{1, 2, "A\n2\n00:00:03,000 --> 00:00:04,000\nB"}}},
        {"end before start", "1\n00:00:05,000 --> 00:00:02,000\nA", {{5, 5, "A"}}},
        {"merge and sort",
         "3\n00:00:09,000 --> 00:00:10,000\nZ\n\n1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\n00:00:02,010 --> "
         "00:00:03,000\nA",
         {{1, 3, "A"}, {9, 10, "Z"}}},
        {"byte-order mark", "\xEF\xBB\xBF" "00:00:01,000 --> 00:00:02,000\nA", {{1, 2, "A"}}},
        {"75 minutes", "1\n00:75:00,000 --> 00:75:01,000\nA", {{4500, 4501, "A"}}},
        {"negative start", "1\n00:00:-1,000 --> 00:00:02,000\nA", {{0, 2, "A"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Timed> expected = c.cues;
        EXPECT_EQ(read(QString::fromUtf8(c.text)), expected);
    }
}

TEST(SubRip, TimestampsInAndOut)
{
    // Rounding is done on the whole time, so it carries: 59.9996 becomes a full minute, not 59
    // seconds and 1000 ms. Hours grow past two digits, and negative or NaN times are written as
    // zero.
    const std::pair<double, const char *> written[] = {
        {0.0625, "00:00:00,063"}, {3725.5, "01:02:05,500"}, {59.9996, "00:01:00,000"}, {360000, "100:00:00,000"},
        {-1, "00:00:00,000"},     {std::numeric_limits<double>::quiet_NaN(), "00:00:00,000"}};
    for (auto [t, text] : written) EXPECT_EQ(formatSRTTimestamp(t), QString::fromLatin1(text)) << t;

    // Exponents, "inf", "nan" and hex are refused even where a general number parser would take
    // them, and so are two or four pieces and an hour count of eleven digits.
    for (const char *bad : {"1e3:00:00", "inf:00:00", "nan:0:0", "00:00", "0:0:0:0", "a:b:c", "99999999999:00:00", "0x1:0:0"})
        EXPECT_FALSE(parseSRTTimestamp(QString::fromLatin1(bad))) << bad;
    // Surrounding space and fractions in any piece are fine: 1.5 hours is 5400 s, plus 0.25 s.
    EXPECT_DOUBLE_EQ(parseSRTTimestamp(QStringLiteral(" 1.5:0:0,25 ")).value(), 5400.25);
}

TEST(SubRip, WritesBlocksAndReadsThemBackToTheMillisecond)
{
    // Given in the wrong order on purpose: the writer sorts by start and numbers the blocks
    // afterwards.
    const std::vector<SubtitleCue> cues{
        {QUuid::createUuid(), 10.123, 12.5, QStringLiteral("Second")},
        {QUuid::createUuid(), 1.0005, 2.25,
         QStringLiteral("A fifty character caption that surely wraps around")},
    };
    const QString text = SubtitleProject::srtText(cues);
    // The first line stops at 37 characters because "wraps" would bring it to 43.
    EXPECT_EQ(text, QStringLiteral("1\n00:00:01,001 --> 00:00:02,250\nA fifty character caption that surely\n"
                                   "wraps around\n\n2\n00:00:10,123 --> 00:00:12,500\nSecond\n"));
    const auto back = read(text);
    ASSERT_EQ(back.size(), 2u);
    // The trip is not lossless: 1.0005 comes back as 1.001, and the line break added by wrapping
    // stays in the text.
    EXPECT_EQ(back[0], (Timed{1.001, 2.25, "A fifty character caption that surely\nwraps around"}));
    EXPECT_EQ(back[1], (Timed{10.123, 12.5, "Second"}));
    EXPECT_EQ(SubtitleProject::srtText({}), QString());

    // A caption whose line break falls on a wrap must not write an empty
    // line: that would end its block and make the rest a cue of its own.
    const QString tricky = QString(41, QLatin1Char('a')) + QStringLiteral(" \n 1\n00:00:05,000 --> 00:00:06,000\nforged");
    const auto reread = read(SubtitleProject::srtText({{QUuid::createUuid(), 1, 2, tricky}}));
    // The caption's own "1" and timing line must stay text; a second cue starting at 5 would mean
    // the block was split.
    ASSERT_EQ(reread.size(), 1u);
    EXPECT_EQ(reread[0].start, 1);
    EXPECT_TRUE(reread[0].text.endsWith(QStringLiteral("forged")));

    // Times that can't be written are left out, never written as garbage.
    const std::vector<SubtitleCue> odd{{QUuid::createUuid(), std::numeric_limits<double>::infinity(), 1, "x"},
                                       {QUuid::createUuid(), 1, 2, "ok"}};
    // The block that is left is numbered 1, so a skipped cue leaves no gap in the numbers.
    EXPECT_EQ(SubtitleProject::srtText(odd), QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nok\n"));
}

TEST(SubRip, DecodesUtf16AndUtf8Files)
{
    const QString source = QStringLiteral("1\r\n00:00:01,000 --> 00:00:02,000\r\n\u00c7a va\r\n");
    for (auto encoding : {QStringConverter::Utf16LE, QStringConverter::Utf16BE, QStringConverter::Utf8}) {
        QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
        const QByteArray bytes = encoder.encode(source);
        EXPECT_EQ(read(SubtitleProject::decodeSRTBytes(bytes)), (std::vector<Timed>{{1, 2, QStringLiteral("\u00c7a va")}}));
    }
}

// A fixed corpus of damaged files: each must come back (possibly empty)
// without a crash or a hang. The on-demand fuzz target goes much further.
TEST(SubRip, MalformedCorpusIsReadSafely)
{
    // Entries holding NUL bytes give their length, since a QByteArray made from a bare C string
    // ends at the first NUL.
    std::vector<QByteArray> corpus = {
        QByteArray(),
        QByteArray("-->"),
        QByteArray("\n\n\n\n"),
        QByteArray("1\n-->\n\n"),
        QByteArray("1\n00:00:01,000 -->\nA"),
        QByteArray("1\n999999999999999999999999999:00:00,000 --> 1e400:0:0\nA"),
        QByteArray("1\n00:00:01,000 --> 00:00:02,000\n") + QByteArray(1 << 20, 'x'),
        QByteArray(200000, '\r'),
        QByteArray("\xff\xfe\x00\xd8", 4),
        QByteArray("\x00\x01\x02\x03--> \x00", 8),
    };
    // Many tiny blocks whose times have only empty pieces, to show up parsing time that grows too
    // fast with the number of blocks.
    QByteArray manyArrows;
    for (int i = 0; i < 20000; ++i) manyArrows += "1\n:::-->:::\n\n";
    corpus.push_back(manyArrows);
    // The standard fixes the output of mt19937 for a given seed, so a failing input comes back on
    // the next run.
    std::mt19937 random(7);
    const QByteArray good = "1\n00:00:01,000 --> 00:00:02,000\nHello\n\n2\n00:00:03.5 --> 00:00:04,000\nWorld\n";
    for (int i = 0; i < 300; ++i) {
        QByteArray mutated = good;
        // Overwrites up to four bytes in place, so the length stays the same; a position may be
        // hit twice.
        for (int k = 0; k < 4; ++k) mutated[int(random() % mutated.size())] = char(random() % 256);
        corpus.push_back(mutated);
    }
    for (const QByteArray &bytes : corpus) {
        const auto cues = SubtitleProject::parseSRT(SubtitleProject::decodeSRTBytes(bytes));
        for (const auto &c : cues) {
            // These hold for whatever the parser returns. A NaN time would fail here too, as
            // comparisons with NaN are false.
            EXPECT_GE(c.start, 0);
            EXPECT_GE(c.end, c.start);
            EXPECT_FALSE(c.text.isEmpty());
        }
        SubtitleProject::srtText(cues);  // writing what was read never fails either
    }
}
