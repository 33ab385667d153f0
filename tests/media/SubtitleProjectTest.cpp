/*
 * Pins down how subtitle cues are edited, saved, wrapped and built from timed words, by comparing
 * results with exact expected values. Inputs come from cue(), and results mostly pass through
 * shape(), which drops the ids so that whole lists compare at once. Where it matters which cue
 * survived, the test keeps the cue and compares its id. Many inputs sit just on either side of a
 * limit, so a moved threshold fails here.
 */
#include "shared/ClipProject.h"
#include "shared/SubtitleProject.h"
#include "shared/SubtitleWrapping.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// The id is random, so two cues with equal values still differ.
SubtitleCue cue(double start, double end, const QString &text) { return {QUuid::createUuid(), start, end, text}; }

std::vector<std::tuple<double, double, QString>> shape(const std::vector<SubtitleCue> &cues)
{
    std::vector<std::tuple<double, double, QString>> out;
    for (const auto &c : cues) out.emplace_back(c.start, c.end, c.text);
    return out;
}

using Shape = std::vector<std::tuple<double, double, QString>>;

}  // namespace

TEST(SubtitleProject, NormaliseTrimsClampsAndMergesNeighbours)
{
    SubtitleProject p;
    p.normalize();
    EXPECT_TRUE(p.cues.empty());

    // Merging works on sorted cues: 0–1 and 1.01–2 join across a gap of 0.01, and the result keeps
    // the id of the earliest cue although it was last in the list.
    const SubtitleCue first = cue(0, 1, QStringLiteral("Hi"));
    p.cues = {cue(5, 6, QStringLiteral(" \n ")), cue(1.01, 2, QStringLiteral("Hi")), first};
    p.normalize();
    EXPECT_EQ(shape(p.cues), (Shape{{0, 2, QStringLiteral("Hi")}}));
    EXPECT_EQ(p.cues[0].id, first.id);

    // The start is raised to 0, then the end to the start.
    p.cues = {cue(-1, -2, QStringLiteral(" Neg "))};
    p.normalize();
    EXPECT_EQ(shape(p.cues), (Shape{{0, 0, QStringLiteral("Neg")}}));
    EXPECT_TRUE(SubtitleProject::cuesAt(p.cues, 0).empty());  // a zero-length cue is never shown

    // A gap of 0.03 is too wide to merge.
    p.cues = {cue(0, 1, QStringLiteral("Hi")), cue(1.03, 2, QStringLiteral("Hi"))};
    p.normalize();
    EXPECT_EQ(p.cues.size(), 2u);
    // Equal texts join only as direct neighbours.
    p.cues = {cue(0, 1, QStringLiteral("Hi")), cue(1, 2, QStringLiteral("Yo")), cue(2, 3, QStringLiteral("Hi"))};
    p.normalize();
    EXPECT_EQ(p.cues.size(), 3u);

    // Canonically equivalent texts are one text: "é" precomposed and decomposed.
    p.cues = {cue(0, 1, QString::fromUtf8("caf\xC3\xA9")), cue(1, 2, QString::fromUtf8("cafe\xCC\x81"))};
    p.normalize();
    EXPECT_EQ(p.cues.size(), 1u);

    const SubtitleCue a = cue(3, 4, QStringLiteral("A")), b = cue(3, 5, QStringLiteral("B"));
    p.cues = {a, b};
    p.normalize();
    EXPECT_EQ(p.cues[0].id, a.id);  // equal starts keep their order
}

TEST(SubtitleProject, CuesAtCoversStartButNotEnd)
{
    const std::vector<SubtitleCue> cues{cue(1, 2, QStringLiteral("x"))};
    EXPECT_EQ(SubtitleProject::cuesAt(cues, 1).size(), 1u);
    EXPECT_TRUE(SubtitleProject::cuesAt(cues, 2).empty());
}

TEST(SubtitleProject, SetTextAt)
{
    const std::vector<SubtitleCue> one{cue(1, 2, QStringLiteral("old"))};
    // Blank text removes the cue at that time, other text replaces its text and leaves its times,
    // and blank text where no cue lies changes nothing.
    EXPECT_TRUE(SubtitleProject::setTextAt(one, QStringLiteral("  "), 1.5, 3, 10).empty());
    EXPECT_EQ(shape(SubtitleProject::setTextAt(one, QStringLiteral(" new "), 1.5, 3, 10)),
              (Shape{{1, 2, QStringLiteral("new")}}));
    EXPECT_EQ(shape(SubtitleProject::setTextAt(one, QString(), 5, 3, 10)), shape(one));

    // A new cue stops where the next one starts, 3–4 instead of 3–6; with only 0.03 of room the
    // list stays at one cue.
    const std::vector<SubtitleCue> next{cue(3.03, 4, QStringLiteral("n"))};
    EXPECT_EQ(SubtitleProject::setTextAt(next, QStringLiteral("t"), 3, 3, 10).size(), 1u);
    EXPECT_EQ(shape(SubtitleProject::setTextAt({cue(4, 5, QStringLiteral("n"))}, QStringLiteral("t"), 3, 3, 10))[0],
              std::make_tuple(3.0, 4.0, QStringLiteral("t")));

    // Time, start, end. The end is t + 3, held to 10, but at least t + 0.4: 9 ends at 10, while
    // 9.8 ends at 10.2.
    const std::tuple<double, double, double> cases[] = {{2, 2, 5}, {9, 9, 10}, {9.8, 9.8, 10.2}, {12, 12, 12.4}};
    for (auto [t, start, end] : cases) {
        const auto out = SubtitleProject::setTextAt({}, QStringLiteral("x"), t, 3, 10);
        ASSERT_EQ(out.size(), 1u) << t;
        EXPECT_NEAR(out[0].start, start, 1e-9);
        EXPECT_NEAR(out[0].end, end, 1e-9);
    }
}

TEST(SubtitleProject, ShiftAndRemap)
{
    // 2–6 moves to -3–1 and is cut to 0–1; 1–3 falls wholly before zero and stays as an empty cue.
    EXPECT_EQ(shape(SubtitleProject::shifted({cue(2, 6, QStringLiteral("a")), cue(1, 3, QStringLiteral("b"))}, -5)),
              (Shape{{0, 1, QStringLiteral("a")}, {0, 0, QStringLiteral("b")}}));

    ClipProject p = ClipProject::make(QStringLiteral("a.mp4"), 30, 30);
    // Times go from the edited clip back to the source: 11 lies past the cut at 10 and becomes 21,
    // while 25 would become 35 and stops at 30.
    p.addCutout(10, 20);
    const auto out = SubtitleProject::remapped({cue(9, 11, QStringLiteral("a")), cue(25, 40, QStringLiteral("b"))}, p);
    EXPECT_EQ(shape(out), (Shape{{9, 21, QStringLiteral("a")}, {30, 30, QStringLiteral("b")}}));

    ClipProject empty = ClipProject::make(QStringLiteral("a.mp4"), 30, 10);
    // Nothing is kept between the trims, so the cue only moves by trimIn: 1 + 4 = 5.
    empty.trimIn = empty.trimOut = 4;
    EXPECT_EQ(shape(SubtitleProject::remapped({cue(1, 2, QStringLiteral("c"))}, empty)),
              (Shape{{5, 6, QStringLiteral("c")}}));
}

TEST(SubtitleProject, JsonFormIsCompactOrderedAndUpperCase)
{
    SubtitleProject p;
    p.cues = {SubtitleCue{QUuid::fromString(QStringLiteral("{6ba7b810-9dad-11d1-80b4-00c04fd430c8}")), 0.5, 2,
                          QStringLiteral("a \"q\"")}};
    EXPECT_EQ(p.toJsonBytes().value(),
              QByteArray(R"({"cues":[{"id":"6BA7B810-9DAD-11D1-80B4-00C04FD430C8","start":0.5,"end":2,"text":"a \"q\""}]})"));
    EXPECT_EQ(SubtitleProject::fromJsonBytes(*p.toJsonBytes()), p);
    p.cues[0].end = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(p.toJsonBytes());
    // One bad cue refuses the whole document instead of being skipped.
    for (const char *bad : {R"({"cues":[{"id":"x","start":0,"end":1,"text":"a"}]})",
                            R"({"cues":[{"id":"6BA7B810-9DAD-11D1-80B4-00C04FD430C8","start":0,"text":"a"}]})",
                            R"({"cues":{}})", "not json"})
        EXPECT_FALSE(SubtitleProject::fromJsonBytes(bad)) << bad;
}

TEST(CaptionWrapping, WrapsGreedilyAtSpaces)
{
    struct Case {
        QString text;
        int width;
        QStringList lines;
    };
    // Spaces shrink to one, a line break stays where it is, and a word longer than the width keeps
    // a line to itself. Width 3 leaves eight characters on one line, so very small widths are
    // raised first.
    const Case cases[] = {
        {QString(), 42, {}},
        {QStringLiteral("   "), 42, {}},
        {QStringLiteral("a  b"), 42, {QStringLiteral("a b")}},
        {QStringLiteral("one two three"), 10, {QStringLiteral("one two"), QStringLiteral("three")}},
        {QStringLiteral("abcdefghijklmnop qr"), 10, {QStringLiteral("abcdefghijklmnop"), QStringLiteral("qr")}},
        {QStringLiteral("aaa bbbb"), 3, {QStringLiteral("aaa bbbb")}},
        {QStringLiteral("a\nb c"), 8, {QStringLiteral("a\nb c")}},
        // Grapheme clusters: four flags and a family emoji count as five characters.
        {QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7 abc"), 8,
         {QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7 abc")}},
    };
    for (const Case &c : cases) EXPECT_EQ(wrapSubtitleLines(c.text, c.width), c.lines) << c.text.toStdString();
    // 20 + 1 + 21 = 42: the space counts, and a line may fill the width exactly.
    const QString exactly42 = QString(20, QLatin1Char('a')) + QLatin1Char(' ') + QString(21, QLatin1Char('b'));
    EXPECT_EQ(wrapSubtitleLines(exactly42, 42).size(), 1);
    EXPECT_EQ(wrapSubtitleLines(exactly42 + QLatin1Char('b'), 42).size(), 2);
}

TEST(CaptionWrapping, CuesFromWords)
{
    const auto words = [](std::vector<std::tuple<double, double, QString>> list) {
        std::vector<TimedWord> out;
        for (auto &[t, d, s] : list) out.push_back({t, d, s});
        return out;
    };
    // A cue holds at most 64 characters, 0.7 of silence between words and 5.0 in length.
    const auto run = [](const std::vector<TimedWord> &w) { return SubtitleProject::cuesFromWords(w, 64, 0.7, 5.0); };

    EXPECT_EQ(shape(run(words({{0, 0.2, QStringLiteral("Hello")}, {0.3, 0.2, QStringLiteral("world")}}))),
              (Shape{{0, 0.5, QStringLiteral("Hello world")}}));
    // Silence counts from the end of the word before: 0.9 - 0.2 = 0.7 joins, 0.71 splits.
    EXPECT_EQ(run(words({{0, 0.2, QStringLiteral("a")}, {0.9, 0.2, QStringLiteral("b")}})).size(), 1u);
    EXPECT_EQ(run(words({{0, 0.2, QStringLiteral("a")}, {0.91, 0.2, QStringLiteral("b")}})).size(), 2u);
    // A short cue is stretched to 0.4, after a negative start is raised to 0.
    EXPECT_EQ(shape(run(words({{2, 0.1, QStringLiteral("one")}}))), (Shape{{2, 2.4, QStringLiteral("one")}}));
    EXPECT_EQ(shape(run(words({{-0.2, 0, QStringLiteral("x")}}))), (Shape{{0, 0.4, QStringLiteral("x")}}));
    EXPECT_EQ(shape(run(words({{0.5, 0.1, QStringLiteral("late")}, {0, 0.1, QStringLiteral("early")}}))),
              (Shape{{0, 0.6, QStringLiteral("early late")}}));

    // 64 characters exactly stay together; one more starts a new cue.
    const QString a(31, QLatin1Char('a')), b(32, QLatin1Char('b'));
    EXPECT_EQ(run(words({{0, 0.1, a}, {0.2, 0.1, b}})).size(), 1u);
    EXPECT_EQ(run(words({{0, 0.1, a}, {0.2, 0.1, b + QLatin1Char('b')}})).size(), 2u);

    std::vector<TimedWord> talk;
    // No silence and only 30 + 29 = 59 characters in all, so the length limit alone can split:
    // sixteen words end at 4.8.
    for (int i = 0; i < 30; ++i) talk.push_back({i * 0.3, 0.3, QStringLiteral("w")});
    const auto cues = run(talk);
    ASSERT_GT(cues.size(), 1u);
    EXPECT_NEAR(cues[1].start, 4.8, 1e-9);  // the word ending at 5.1 opens the next cue
}
