// Vocabulary, labels, freehand regions and the JSON form of annotations.
#include "annotation/AnnotationElement.h"
#include "annotation/AnnotationColor.h"
#include "annotation/AnnotationTool.h"
#include "annotation/BackgroundStyle.h"
#include "annotation/HexColor.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QImageReader>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

using E = AnnotationElement;

// Malformed text does not fail here: fromJson gives a null document, isObject() is false, and the
// result is an empty array. A typo in a literal therefore shows up only later, as a decoding error
// or as an empty object after toObject().
QJsonValue parse(const char *json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(json));
    return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
}

// Each extreme comes from a different place in the list: the smallest x (-3) from the last point,
// the smallest y (2) from the first, both maxima from the second. A box built from just the first
// and last points would be wrong. The fractions are exact in binary, so results can be compared
// with EXPECT_EQ.
AnnotationRegion freehandRegion()
{
    return AnnotationRegion::freehand({QPointF(1.5, 2), QPointF(30, 40.25), QPointF(-3, 7)});
}

// Naming a concrete family keeps the measurements below independent of the default font, but the
// tests then need DejaVu Sans to be available. Fields not set here keep their TextStyle defaults.
TextStyle dejaVu(double size = 20)
{
    TextStyle s;
    s.fontFamily = QStringLiteral("DejaVu Sans");
    s.fontSize = size;
    s.bold = false;
    return s;
}

}  // namespace

// Letters count like spreadsheet columns, without a zero digit: 26 is Z, 27 is AA, 702 = 26 * 26 +
// 26 is ZZ, and 703 starts three letters. An index below 1 is raised to 1, and Roman numerals also
// stop at 3999, so 4000 repeats the label of 3999.
TEST(CounterLabel, StylesAndLimits)
{
    struct Case {
        CounterStyle style;
        qint64 index;
        const char *label;
    } cases[] = {
        {CounterStyle::arabic, 0, "1"},        {CounterStyle::letters, -5, "A"},    {CounterStyle::roman, 0, "I"},
        {CounterStyle::arabic, 1234567, "1234567"},
        {CounterStyle::letters, 1, "A"},       {CounterStyle::letters, 26, "Z"},    {CounterStyle::letters, 27, "AA"},
        {CounterStyle::letters, 52, "AZ"},     {CounterStyle::letters, 53, "BA"},   {CounterStyle::letters, 702, "ZZ"},
        {CounterStyle::letters, 703, "AAA"},   {CounterStyle::roman, 4, "IV"},      {CounterStyle::roman, 1994, "MCMXCIV"},
        {CounterStyle::roman, 3999, "MMMCMXCIX"}, {CounterStyle::roman, 4000, "MMMCMXCIX"},
    };
    // The style and index are streamed into the message because a failure inside the loop
    // otherwise doesn't say which row it came from.
    for (const Case &c : cases)
        EXPECT_EQ(label(c.style, c.index), QString::fromLatin1(c.label)) << rawValue(c.style).toStdString() << c.index;
    // Called directly, so the lower limit must hold for romanNumeral itself and not just by way of
    // label().
    EXPECT_EQ(romanNumeral(-3), QStringLiteral("I"));
}

TEST(AnnotationRegionTest, FreehandBoundingRectangle)
{
    // No points is valid input: the shape stays freehand and the rectangle is all zeros, without
    // the one-unit minimum that a single point gets.
    const AnnotationRegion none = AnnotationRegion::freehand({});
    EXPECT_EQ(none.shape, AnnotationRegion::Shape::freehand);
    EXPECT_EQ(none.rect, CGRectCodable(0, 0, 0, 0));
    EXPECT_TRUE(none.points.isEmpty());

    // A lone point spans 0 by 0, and each side is raised to 1. The next case shows that the
    // minimum works per axis: x runs from 5 to 50 and keeps its 45, while the flat y side becomes
    // 1.
    EXPECT_EQ(AnnotationRegion::freehand({QPointF(5, 7)}).rect, CGRectCodable(5, 7, 1, 1));
    EXPECT_EQ(AnnotationRegion::freehand({QPointF(5, 7), QPointF(50, 7)}).rect, CGRectCodable(5, 7, 45, 1));
    const AnnotationRegion r = freehandRegion();
    // x runs from -3 to 30, which is 33 wide, and y from 2 to 40.25, which is 38.25 high.
    EXPECT_EQ(r.rect, CGRectCodable(-3, 2, 33, 38.25));
    ASSERT_EQ(r.points.size(), 3);
    EXPECT_EQ(r.points[2], AnnotationPoint(-3, 7));
}

TEST(AnnotationVocabulary, ToolsColoursAndWidths)
{
    // Adding or removing a tool has to be matched here. ASSERT ends the test on a wrong count,
    // before the list is walked.
    ASSERT_EQ(kAllAnnotationTools.size(), 16u);
    EXPECT_EQ(title(AnnotationTool::spotlight), QStringLiteral("Focus"));
    EXPECT_EQ(title(AnnotationTool::colorPicker), QStringLiteral("Eyedropper"));
    EXPECT_EQ(hint(AnnotationTool::rectangle), hint(AnnotationTool::filledRectangle));
    EXPECT_EQ(hint(AnnotationTool::rectangle), QStringLiteral("Drag to draw a rectangle"));
    EXPECT_EQ(symbolName(AnnotationTool::pixelate), QStringLiteral("square.grid.3x3.fill"));
    EXPECT_EQ(annotationToolFromRaw(QStringLiteral("ocrArea")), AnnotationTool::ocrArea);
    // Raw names are matched with their case, so a capitalised name gives no tool.
    EXPECT_FALSE(annotationToolFromRaw(QStringLiteral("Select")).has_value());
    // Every tool's symbol has a bundled icon that decodes.
    for (AnnotationTool tool : kAllAnnotationTools) {
        const QString path = toolIconPath(symbolName(tool));
        // Must stop here on an empty path, since the reader below would then have no file to open.
        ASSERT_FALSE(path.isEmpty()) << symbolName(tool).toStdString();
        // A reader object is used rather than loading the image directly because it keeps an error
        // string for the failure message.
        QImageReader reader(path);
        const QImage icon = reader.read();
        EXPECT_FALSE(icon.isNull()) << path.toStdString() << reader.errorString().toStdString();
    }
    EXPECT_TRUE(toolIconPath(QStringLiteral("no.such.symbol")).isEmpty());

    EXPECT_EQ(rgba(AnnotationColor::white), (RGBAColor{1, 1, 1, 1}));
    // The palette's black is a very dark blue-grey, not 0, 0, 0.
    EXPECT_EQ(rgba(AnnotationColor::black), (RGBAColor{0.07, 0.08, 0.10, 1}));
    EXPECT_EQ(*annotationColorFromJson(QJsonValue(QStringLiteral("accentBlue"))), AnnotationColor::accentBlue);
    EXPECT_FALSE(annotationColorFromJson(QJsonValue(QStringLiteral("blue"))).has_value());

    // Only exact raw widths are accepted; 3 is not rounded to a neighbouring width.
    EXPECT_FALSE(strokeWidthFromRaw(3).has_value());
    EXPECT_EQ(strokeWidthFromRaw(8.0), StrokeWidth::thick);
    // A case without values is written as an object with one key, the case name, holding an empty
    // object.
    EXPECT_EQ(QJsonDocument(toJson(StrokeWidth::medium)).toJson(QJsonDocument::Compact), QByteArray(R"({"medium":{}})"));
    // Keys inside the case's object are ignored, but the value must still be an object, as the
    // number 2 in the next case shows.
    EXPECT_EQ(*strokeWidthFromJson(parse(R"({"thin": {"x": 1}})")), StrokeWidth::thin);
    const auto notObject = strokeWidthFromJson(parse(R"({"thin": 2})"));
    ASSERT_FALSE(notObject.has_value());
    EXPECT_EQ(notObject.error().kind, DecodingError::Kind::typeMismatch);
    // Two known case names at once are ambiguous and rejected, rather than the first one winning.
    EXPECT_EQ(strokeWidthFromJson(parse(R"({"thin": {}, "thick": {}})")).error().description, kInvalidNumberOfKeys);
}

TEST(AnnotationJson, EveryKindRoundTrips)
{
    // Underline, italic, rotation and a fractional size are all set, so a field dropped in either
    // direction breaks the comparison.
    TextStyle underlined = dejaVu(31.5);
    underlined.underline = true;
    underlined.italic = true;
    underlined.rotationDegrees = 12.75;
    // The list includes edge cases as well as each kind: an empty pencil stroke, negative and very
    // large coordinates, both values of the filled flag, and text with a quote, a newline and a
    // non-ASCII letter.
    const QList<E::Kind> kinds = {
        E::Arrow{{10, 20}, {110, 60}},
        E::Line{{0.1, 0.2}, {-3, 1e6}},
        E::Rectangle{{1, 2, 3, 4}, true},
        E::Rectangle{{-1, 2, 30, 4.5}, false},
        E::Ellipse{{5, 6, 7, 8}},
        E::Pencil{{{1, 1}, {2, 3}, {5, 8}}},
        E::Pencil{{}},
        E::Text{{3, 4}, QStringLiteral("Hällo \"quoted\"\nline"), underlined},
        E::Highlighter{AnnotationRegion{AnnotationRegion::Shape::ellipse, {1, 2, 3, 4}, {}}},
        E::Counter{{40, 50}, 27, CounterStyle::letters},
        E::Spotlight{AnnotationRegion{AnnotationRegion::Shape::rectangle, {0, 0, 10, 10}, {}}},
        E::Blur{freehandRegion(), true},
        E::Pixelate{AnnotationRegion{AnnotationRegion::Shape::rectangle, {9, 9, 90, 90}, {}}, 7},
    };
    for (const E::Kind &kind : kinds) {
        // 0.1 / 3 has no short decimal form, so exact equality after decoding requires numbers to
        // be written with full double precision.
        const AnnotationElement element{QUuid::createUuid(), kind, RGBAColor{0.92, 0.25, 0.1 / 3, 0.5}, StrokeWidth::thick};
        // Going through bytes, not just the in-memory object, brings number formatting and string
        // escaping into the round trip.
        const QByteArray text = QJsonDocument(element.toJson()).toJson();
        const auto decoded = AnnotationElement::fromJson(QJsonDocument::fromJson(text).object());
        // The streamed part is evaluated only when the assertion fails, which is what makes
        // calling error() valid here.
        ASSERT_TRUE(decoded.has_value()) << text.toStdString() << decoded.error().description.toStdString();
        EXPECT_EQ(*decoded, element) << text.toStdString();
        // Exactly one key names the case.
        EXPECT_EQ(element.toJson().value(QStringLiteral("kind")).toObject().keys(), QStringList{caseName(kind)});
    }
}

TEST(AnnotationJson, ExactForm)
{
    // The id is given in lower case while the expected JSON has capitals, so the writer must
    // produce upper-case text without braces.
    const QUuid id = QUuid::fromString(QStringLiteral("1b4e28ba-2fa1-11d2-883f-0016d3cca427"));
    const AnnotationElement arrow{id, E::Arrow{{10, 20}, {110, 60}}, RGBAColor{0.92, 0.25, 0.25, 1}, StrokeWidth::medium};
    // Objects are compared by content, so key order and whitespace in this literal don't matter.
    const QJsonObject expected = parse(R"({"id": "1B4E28BA-2FA1-11D2-883F-0016D3CCA427",
        "kind": {"arrow": {"start": {"x": 10, "y": 20}, "end": {"x": 110, "y": 60}}},
        "color": {"r": 0.92, "g": 0.25, "b": 0.25, "a": 1}, "strokeWidth": {"medium": {}}})").toObject();
    EXPECT_EQ(arrow.toJson(), expected);

    // A value without a label is stored under "_0", while a labelled one such as secure keeps its
    // name beside it.
    const QJsonObject blur = AnnotationElement::kindToJson(
        E::Blur{AnnotationRegion{AnnotationRegion::Shape::ellipse, {1, 2, 3, 4}, {}}, false});
    EXPECT_EQ(blur, parse(R"({"blur": {"_0": {"shape": "ellipse", "rect": {"x": 1, "y": 2, "width": 3, "height": 4},
        "points": []}, "secure": false}})").toObject());
    const QJsonObject counter = AnnotationElement::kindToJson(E::Counter{{1, 2}, 3, CounterStyle::roman});
    EXPECT_EQ(counter, parse(R"({"counter": {"center": {"x": 1, "y": 2}, "index": 3, "style": "roman"}})").toObject());

    // Lower-case UUID text is read as well.
    QJsonObject lower = expected;
    // insert() replaces the existing id, leaving the rest of the object valid.
    lower.insert(QStringLiteral("id"), QStringLiteral("1b4e28ba-2fa1-11d2-883f-0016d3cca427"));
    EXPECT_EQ(AnnotationElement::fromJson(lower)->id, id);
}

TEST(AnnotationJson, DecodingFailures)
{
    const char *arrowBody = R"({"start": {"x": 1, "y": 2}, "end": {"x": 3, "y": 4}})";
    // The arrow with an extra key that is no case name is still an arrow.
    const auto extra = AnnotationElement::kindFromJson(
        parse(QByteArray(R"({"arrow": )").append(arrowBody).append(R"(, "note": 1})").constData()));
    ASSERT_TRUE(extra.has_value());
    EXPECT_TRUE(std::holds_alternative<E::Arrow>(*extra));

    // The path lists the keys from the outside in, down to the failing one, and includes a key
    // that is missing. Errors about the number of cases have an empty path. A value of the wrong
    // JSON type, or 1.5 for an integer, is typeMismatch; a string that names no style is
    // dataCorrupted. An empty description means the text is not checked.
    struct Case {
        const char *json;
        DecodingError::Kind kind;
        QStringList path;
        QString description;
    } cases[] = {
        {R"({"arrow": {"start": {"x": 1, "y": 2}, "end": {"x": 3, "y": 4}}, "line": {"start": {"x": 1, "y": 2}, "end": {"x": 3, "y": 4}}})",
         DecodingError::Kind::typeMismatch, {}, kInvalidNumberOfKeys},
        {R"({})", DecodingError::Kind::typeMismatch, {}, kInvalidNumberOfKeys},
        {R"({"text": {"origin": {"x": 1, "y": 2}, "value": "a"}})", DecodingError::Kind::keyNotFound,
         {"text", "style"}, QStringLiteral("No value associated with key \"style\".")},
        {R"({"counter": {"center": {"x": 1, "y": 2}, "index": 1.5, "style": "roman"}})",
         DecodingError::Kind::typeMismatch, {"counter", "index"}, {}},
        {R"({"counter": {"center": {"x": 1, "y": 2}, "index": 1, "style": "greek"}})",
         DecodingError::Kind::dataCorrupted, {"counter", "style"}, {}},
        {R"({"rectangle": {"rect": {"x": 1, "y": 2, "width": "3", "height": 4}, "filled": true}})",
         DecodingError::Kind::typeMismatch, {"rectangle", "rect", "width"}, {}},
        {R"({"pixelate": {"_0": {"shape": "rectangle", "rect": {"x": 1, "y": 2, "width": 3, "height": 4}, "points": []}}})",
         DecodingError::Kind::keyNotFound, {"pixelate", "blockSize"}, {}},
        {R"({"ellipse": 3})", DecodingError::Kind::typeMismatch, {"ellipse"}, {}},
    };
    for (const Case &c : cases) {
        const auto r = AnnotationElement::kindFromJson(parse(c.json));
        // error() may be read only once the result is known to have failed, so this has to be an
        // ASSERT.
        ASSERT_FALSE(r.has_value()) << c.json;
        EXPECT_EQ(r.error().kind, c.kind) << c.json;
        EXPECT_EQ(r.error().codingPath, c.path) << c.json;
        if (!c.description.isEmpty()) {
            EXPECT_EQ(r.error().description, c.description) << c.json;
        }
    }

    // Starting from a valid element and changing just the id makes sure no other field can cause
    // the failure.
    QJsonObject element = AnnotationElement{QUuid::createUuid(), E::Line{}, {}, StrokeWidth::thin}.toJson();
    element.insert(QStringLiteral("id"), QStringLiteral("not-a-uuid"));
    const auto badId = AnnotationElement::fromJson(element);
    ASSERT_FALSE(badId.has_value());
    EXPECT_EQ(badId.error().codingPath, QStringList{QStringLiteral("id")});
    // A missing id is a different error from an unreadable one: keyNotFound here, with no new id
    // made up.
    element.remove(QStringLiteral("id"));
    EXPECT_EQ(AnnotationElement::fromJson(element).error().kind, DecodingError::Kind::keyNotFound);
}

TEST(BackgroundStyleTest, JsonForm)
{
    const BackgroundStyle styles[] = {BackgroundStyle::none(), BackgroundStyle::solid(AnnotationColor::accentBlue),
                                      BackgroundStyle::gradient(AnnotationColor::white, AnnotationColor::black)};
    for (const BackgroundStyle &s : styles) EXPECT_EQ(*BackgroundStyle::fromJson(s.toJson()), s);
    EXPECT_EQ(BackgroundStyle::gradient(AnnotationColor::white, AnnotationColor::black).toJson(),
              parse(R"({"gradient": {"_0": "white", "_1": "black"}})").toObject());
    EXPECT_EQ(BackgroundStyle::none().toJson(), parse(R"({"none": {}})").toObject());
    // As with annotation kinds, a key that is no case name is skipped; only known names count
    // towards the limit of one.
    EXPECT_EQ(*BackgroundStyle::fromJson(parse(R"({"solid": {"_0": "accentBlue"}, "other": 1})")),
              BackgroundStyle::solid(AnnotationColor::accentBlue));
    EXPECT_EQ(BackgroundStyle::fromJson(parse("{}")).error().description, kInvalidNumberOfKeys);
    EXPECT_EQ(BackgroundStyle::fromJson(parse(R"({"solid": {"_0": "white"}, "none": {}})")).error().description,
              kInvalidNumberOfKeys);
    const auto missing = BackgroundStyle::fromJson(parse(R"({"gradient": {"_0": "white"}})"));
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind, DecodingError::Kind::keyNotFound);
    // The path names the second colour, so the first was found and decoding stopped at the gap.
    EXPECT_EQ(missing.error().codingPath, (QStringList{"gradient", "_1"}));
}

TEST(HexColorTest, FormatAndParse)
{
    // 0.5 * 255 is 127.5, which rounds up to 128, hex 80.
    EXPECT_EQ(hexColorString(0.5, 0.5, 0.5), QStringLiteral("#808080"));
    // Components outside 0 to 1 are clamped before scaling: 1.2 gives FF and -0.1 gives 00.
    EXPECT_EQ(hexColorString(1.2, -0.1, 1), QStringLiteral("#FF00FF"));
    EXPECT_EQ(hexColorString(1, 128 / 255.0, 0), QStringLiteral("#FF8000"));

    const HexRGB orange{1, 128 / 255.0, 0};
    // Surrounding whitespace, a single leading # and letter case make no difference. The last
    // entry has a sign among its six characters: +F8000 reads as 0x0F8000, so red is 15 rather
    // than 255.
    for (const char *text : {"ff8000", "#ff8000", "  #FF8000\n", "\t+F8000"}) {
        const auto parsed = parseHexColor(QString::fromLatin1(text));
        if (QByteArray(text).contains('+')) {
            ASSERT_TRUE(parsed.has_value());
            EXPECT_EQ(*parsed, (HexRGB{15 / 255.0, 128 / 255.0, 0}));
        } else {
            // An empty optional never equals a value, so this also catches a failed parse.
            EXPECT_EQ(parsed, orange) << text;
        }
    }
    // The six characters are read as one signed number: minus zero is accepted, whereas -00001 in
    // the next list is negative and rejected.
    EXPECT_EQ(parseHexColor(QStringLiteral("-00000")), (HexRGB{0, 0, 0}));
    // Length is checked after trimming and removing one #. "##FF800" and "# FF800" still have six
    // characters then, but the first of them is not a hex digit.
    for (const char *text : {"FFF", "#FF80001", "#FF80G0", "", "##FF800", "-00001", "# FF800"})
        EXPECT_FALSE(parseHexColor(QString::fromLatin1(text)).has_value()) << text;
    // The two are inverse on the 256 levels.
    for (int v = 0; v < 256; v += 17) {
        // Steps of 17 visit the sixteen levels from 00, 11, 22 up to FF, both ends included. Fixed
        // 0 and 1 in the other channels would expose swapped components.
        const auto back = parseHexColor(hexColorString(v / 255.0, 0, 1));
        ASSERT_TRUE(back.has_value());
        EXPECT_DOUBLE_EQ(back->r, v / 255.0);
    }
}

TEST(TextStyleTest, FontsAttributesAndMeasure)
{
    const TextStyle plain = dejaVu(10);
    // The underline is left out entirely when off rather than stored as zero, so the count is two
    // here and three once it is set.
    EXPECT_EQ(plain.attributes(Qt::red).count(), 2);
    TextStyle underlined = plain;
    underlined.underline = true;
    const TextAttributes u = underlined.attributes(Qt::red);
    EXPECT_EQ(u.count(), 3);
    EXPECT_EQ(u.underlineStyle, 1);

    // Empty text measures as "Text"; a single character is at least 12 × size.
    EXPECT_EQ(plain.measure(QString()), plain.measure(QStringLiteral("Text")));
    const QSizeF dot = plain.measure(QStringLiteral("."));
    // With a font size of 10 a full stop is narrower than this, so the minimum width decides the
    // result.
    EXPECT_GE(dot.width(), 12);
    EXPECT_GE(dot.height(), 10);
    // Sizes are pixels: twice the font size gives about twice the width.
    const double w20 = dejaVu(20).measure(QStringLiteral("Hello world")).width();
    const double w40 = dejaVu(40).measure(QStringLiteral("Hello world")).width();
    // Glyph widths need not scale exactly with size, hence the tolerance.
    EXPECT_NEAR(w40 / w20, 2.0, 0.1);
    // The ratio alone would miss a constant factor applied to both widths; these absolute bounds
    // catch one.
    EXPECT_GT(w20, 80);
    EXPECT_LT(w20, 160);

    // Family lookup: exact "System" only; an unknown name falls back to the
    // system font at regular weight before the traits; "DejaVu-Sans" is
    // found through its spaced form only when spaces become hyphens, so a
    // hyphen-free name with spaces is looked up directly.
    TextStyle lower = dejaVu(24);
    lower.fontFamily = QStringLiteral("system");
    lower.bold = false;
    TextStyle system = lower;
    system.fontFamily = QStringLiteral("System");
    // QFontInfo reports the font actually chosen, whereas QFont::family() would just return the
    // requested name.
    EXPECT_EQ(QFontInfo(lower.font()).family(), QFontInfo(system.font()).family());
    EXPECT_EQ(lower.font().weight(), QFont::Normal);
    // Bold still applies after the fallback, because the traits are added to the substituted font.
    lower.bold = true;
    EXPECT_EQ(lower.font().weight(), QFont::Bold);
    TextStyle mono = dejaVu(24);
    mono.fontFamily = QStringLiteral("SF Mono");
    // Only the pitch is checked, since the family that stands in for this name depends on the
    // fonts installed.
    EXPECT_TRUE(QFontInfo(mono.font()).fixedPitch());
    mono.fontFamily = QStringLiteral("Menlo");
    EXPECT_TRUE(QFontInfo(mono.font()).fixedPitch());
    EXPECT_EQ(QFontInfo(dejaVu().font()).family(), QStringLiteral("DejaVu Sans"));

    // Style JSON: every key required.
    QJsonObject json = underlined.toJson();
    EXPECT_EQ(*TextStyle::fromJson(json), underlined);
    // A missing flag is an error and is not read as false, so stored styles must always carry the
    // complete set of keys.
    json.remove(QStringLiteral("underline"));
    EXPECT_EQ(TextStyle::fromJson(json).error().codingPath, QStringList{QStringLiteral("underline")});
}
